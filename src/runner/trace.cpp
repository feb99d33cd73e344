// Trace rows and the trace file.
#include "runner/trace.h"

#include <cerrno>
#include <cstring>

#include "game/worm.h"

namespace runner {
namespace {

constexpr std::size_t kFlushSize = 1 << 18;  // bytes gathered before they are written
constexpr std::size_t kRowRoom = 160;        // more than the longest row

}  // namespace

const char* const kTraceHeader = "frame,worm,x,y,ix,iy,dir,col,hole,alive,active,points";

void append_trace_rows(long frame, std::string* out) {
    char row[kRowRoom];
    for (int n = 0; n < kPlayers; ++n) {
        const player_type& worm = player[n];
        const int length =
            std::snprintf(row, sizeof row, "%ld,%d,%.9g,%.9g,%d,%d,%.9g,%d,%d,%d,%d,%d\n", frame, n,
                          static_cast<double>(worm.x), static_cast<double>(worm.y), worm.ix,
                          worm.iy, static_cast<double>(worm.dir), worm.col, worm.hole, worm.alive,
                          worm.active, worm.points);
        out->append(row, static_cast<std::size_t>(length));
    }
}

namespace {

void write_pending(TraceFile* trace) {
    const std::string& rows = trace->pending;
    if (!rows.empty() && std::fwrite(rows.data(), 1, rows.size(), trace->file) != rows.size()) {
        trace->failed = true;
    }
    trace->pending.clear();
}

}  // namespace

bool open_trace(const std::string& path, TraceFile* trace, std::string* error) {
    trace->file = std::fopen(path.c_str(), "wb");
    if (trace->file == nullptr) {
        *error = path + ": cannot write the trace: " + std::strerror(errno);
        return false;
    }
    trace->path = path;
    trace->failed = false;
    trace->pending.reserve(kFlushSize + kRowRoom * kPlayers);
    trace->pending = kTraceHeader;
    trace->pending += '\n';
    return true;
}

void add_trace_frame(long frame, TraceFile* trace) {
    append_trace_rows(frame, &trace->pending);
    if (trace->pending.size() >= kFlushSize) write_pending(trace);
}

bool close_trace(TraceFile* trace, std::string* error) {
    if (trace->file == nullptr) return true;
    write_pending(trace);
    if (std::fclose(trace->file) != 0) trace->failed = true;
    trace->file = nullptr;
    if (trace->failed) {
        *error = trace->path + ": writing the trace failed";
        return false;
    }
    return true;
}

}  // namespace runner
