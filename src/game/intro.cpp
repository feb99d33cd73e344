// The title screen: picture, credit lines, two seconds.
#include "game/intro.h"

#include "platform/platform.h"
#include "tarvelix/global_names.h"

namespace {

constexpr int kPictureWidth = 155;
constexpr int kPictureHeight = 153;
constexpr int kCreditWidth = 195;  // fixed widths the lines are centred by, not measured
constexpr int kLineWidth = 440;
constexpr int kCreditBelowTop = 160;  // the credit line's top, from the picture's top row
constexpr int kAboveHeight = 316;
constexpr int kBelowHeight = 296;
constexpr std::uint8_t kTextColour = 254;

}  // namespace

void draw_title() {
    const int w = Vesa.xsize;
    const int h = Vesa.ysize;
    initobj();
    load_pal("creator.pal");
    load_obj(0, "creator");
    cls(0);
    putimage((w - kPictureWidth) / 2, (h - kPictureHeight) / 2, 0);
    if (textloaded != 0) {
        textxy((w - kCreditWidth) / 2, (h - kPictureHeight) / 2 + kCreditBelowTop,
               "Velmar 'Quintaro' Halvorud", kTextColour);
        textxy((w - kLineWidth) / 2, (h - kAboveHeight) / 2,
               "               Quorva Software Presents", kTextColour);
        textxy((w - kLineWidth) / 2, (h + kBelowHeight) / 2,
               "***>                 TARVELIX 32                    <***", kTextColour);
    }
    updateX();
}

void intro() {
    draw_title();
    platform::delay(kTitleScreenMs);
}
