// Trace rows and the trace file.
#include "runner/trace.h"

#include <cstdio>

#include "game/worm.h"

namespace runner {
namespace {

// Formats the worms' state as CSV rows, which gather in memory and go to the file once 262144
// bytes are there or the trace is closed. A trace is opened first, then takes rows, and ends with
// close_trace or abandon_trace. A failed write surfaces only in close_trace, which then does not
// commit the file.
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
        // snprintf returns the length the row needs, even when it had to cut it, so kRowRoom must
        // exceed the longest row or this would read past the buffer.
        out->append(row, static_cast<std::size_t>(length));
    }
}

namespace {

void write_pending(TraceFile* trace) {
    const std::string& rows = trace->pending;
    // After a failed write later rows are dropped, which keeps the first message and stops the
    // buffer from growing.
    if (!rows.empty() && trace->error.empty())
        trace->file->write(rows.data(), rows.size(), &trace->error);
    trace->pending.clear();
}

}  // namespace

bool open_trace(const std::string& path, TraceFile* trace, std::string* error) {
    auto file = std::make_unique<files::PendingFile>();
    std::string problem;
    if (!file->open(path, &problem)) {
        *error = "cannot write the trace: " + problem;
        return false;
    }
    trace->file = std::move(file);
    trace->error.clear();
    trace->pending.reserve(kFlushSize + kRowRoom * kPlayers);
    trace->pending = kTraceHeader;
    trace->pending += '\n';
    return true;
}

void add_trace_frame(long frame, TraceFile* trace) {
    append_trace_rows(frame, &trace->pending);
    if (trace->pending.size() >= kFlushSize) write_pending(trace);
}

void add_trace_text(const std::string& rows, TraceFile* trace) {
    trace->pending += rows;
    if (trace->pending.size() >= kFlushSize) write_pending(trace);
}

bool close_trace(TraceFile* trace, std::string* error) {
    if (trace->file == nullptr) return true;
    write_pending(trace);
    // Committed only when every write succeeded, the last piece above included.
    if (trace->error.empty()) trace->file->commit(&trace->error);
    const bool written = trace->error.empty();
    if (!written) *error = "writing the trace failed: " + trace->error;
    abandon_trace(trace);
    return written;
}

void abandon_trace(TraceFile* trace) {
    if (trace->file != nullptr) trace->file->abandon();
    trace->file.reset();
    trace->pending.clear();
}

}  // namespace runner
