// Reading cases.txt and turning a case into the runner's command line.
#include "golden_cases.h"

#include <cstdio>
#include <set>
#include <sstream>

namespace golden {
namespace {

// Turns the text of the case list into GoldenCase values and those into file names and
// command-line arguments. parse_cases splits each line into fields, checks them with the small
// readers above it and stops at the first mistake. picture_file is the one place that names a
// saved picture: the duplicate check, output_files and runner_arguments all go through it, so the
// runner writes exactly the names that are compared later.
constexpr long kLargestNumber = 100000000;  // as tarvelix-headless takes them
constexpr const char* kNone = "-";

// Accepts plain decimal digits only, with no sign or space, and leaves *number untouched on
// failure.
bool read_number(const std::string& text, long* number) {
    // At most nine digits, so the value stays below 1000000000 and cannot overflow even a 32-bit
    // long. The limit itself, 100000000, has nine digits and is checked after the loop.
    if (text.empty() || text.size() > 9) return false;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > kLargestNumber) return false;
    *number = value;
    return true;
}

// Case names become file and test names: letters, digits, '-' and '_'.
bool good_name(const std::string& name) {
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '-' && c != '_') return false;
    }
    return !name.empty();
}

bool parse_picture(const std::string& token, SavedPicture* picture) {
    // A kind letter and at least one character after it are needed, so "f" alone is refused.
    if (token.size() < 2 || (token[0] != 'f' && token[0] != 'p')) return false;
    picture->by_number = token[0] == 'p';
    return read_number(token.substr(1), &picture->number);
}

}  // namespace

bool parse_cases(const std::string& text, const std::string& source, std::vector<GoldenCase>* cases,
                 std::string* error) {
    std::istringstream lines(text);
    std::string line;
    std::set<std::string> names;
    // The counter moves on for skipped lines too, so the number in a message is the line's place
    // in the file.
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream fields(line);
        std::vector<std::string> tokens;
        for (std::string token; fields >> token;) tokens.push_back(token);
        // Splitting has already dropped leading blanks, so an indented '#' starts a comment as
        // well.
        if (tokens.empty() || tokens[0][0] == '#') continue;
        const std::string where = source + ":" + std::to_string(number) + ": ";
        if (tokens.size() < 3) {
            *error = where + "a case needs NAME ARGUMENT FRAMES and its pictures";
            return false;
        }
        GoldenCase golden_case;
        golden_case.name = tokens[0];
        if (!good_name(golden_case.name)) {
            *error = where + "a case name holds letters, digits, '-' and '_' only, not '" +
                     golden_case.name + "'";
            return false;
        }
        // insert reports false in .second when the name was there before. Names must be unique
        // because each case has its folder under that name.
        if (!names.insert(golden_case.name).second) {
            *error = where + "case '" + golden_case.name + "' is listed twice";
            return false;
        }
        golden_case.argument = tokens[1] == kNone ? "" : tokens[1];
        // -1 stands for "no frame limit"; it stays when the field is "-", and runner_arguments
        // then leaves out --frames.
        golden_case.frames = -1;
        if (tokens[2] != kNone && !read_number(tokens[2], &golden_case.frames)) {
            *error = where + "FRAMES is a number or '-', not '" + tokens[2] + "'";
            return false;
        }
        std::set<std::string> files;
        for (std::size_t i = 3; i < tokens.size(); ++i) {
            SavedPicture picture;
            if (!parse_picture(tokens[i], &picture)) {
                *error =
                    where + "a picture is fN (frame N) or pK (picture K), not '" + tokens[i] + "'";
                return false;
            }
            // Compares file names, not tokens: "f5" and "f05" both give frame-0005.png and clash,
            // while "p5" gives picture-0005.png and does not.
            if (!files.insert(picture_file(picture)).second) {
                *error = where + "picture '" + tokens[i] + "' is listed twice";
                return false;
            }
            golden_case.pictures.push_back(picture);
        }
        // Cases are appended as they are read, so after a failure the vector still holds those
        // from the lines before the mistake.
        cases->push_back(golden_case);
    }
    return true;
}

std::string picture_file(const SavedPicture& picture) {
    // The longest name from a parsed case is "picture-" with nine digits and ".png", 21 characters
    // and the closing zero. %04ld pads short numbers but does not cut longer ones.
    char name[32];
    std::snprintf(name, sizeof name, "%s-%04ld.png", picture.by_number ? "picture" : "frame",
                  picture.number);
    return name;
}

std::vector<std::string> output_files(const GoldenCase& golden_case) {
    std::vector<std::string> files = {"report.txt", "trace.csv"};
    for (const auto& picture : golden_case.pictures) files.push_back(picture_file(picture));
    return files;
}

std::vector<std::string> runner_arguments(const GoldenCase& golden_case,
                                          const std::string& keys_file,
                                          const std::string& out_dir) {
    std::vector<std::string> arguments;
    if (!golden_case.argument.empty()) arguments.push_back(golden_case.argument);
    if (!keys_file.empty()) arguments.insert(arguments.end(), {"--keys", keys_file});
    // Zero is a real limit and is passed on; only a negative value means none.
    if (golden_case.frames >= 0) {
        arguments.insert(arguments.end(), {"--frames", std::to_string(golden_case.frames)});
    }
    arguments.insert(arguments.end(), {"--trace", out_dir + "/trace.csv"});
    for (const auto& picture : golden_case.pictures) {
        const std::string option = picture.by_number ? "--picture" : "--shot";
        // Number and target are one argument, such as "43:/out/picture-0043.png".
        arguments.insert(arguments.end(), {option, std::to_string(picture.number) + ":" + out_dir +
                                                       "/" + picture_file(picture)});
    }
    return arguments;
}

}  // namespace golden
