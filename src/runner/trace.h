// The trace: a CSV file with one row per worm and frame, written through a large buffer.
#pragma once

#include <memory>
#include <string>

#include "files/whole_files.h"

namespace runner {

// The trace's first line, without its line end.
extern const char* const kTraceHeader;

// Appends the rows of frame `frame` for all eight worms to out, in the trace's format:
// frame,worm,x,y,ix,iy,dir,col,hole,alive,active,points with the floats as %.9g.
void append_trace_rows(long frame, std::string* out);

// A trace file being written: the rows gather in memory and go to the file in large
// pieces, every write checked. It is written as a new file that replaces an older one of
// its name only when the trace is complete (a device or FIFO is written in place).
struct TraceFile {
    std::unique_ptr<files::PendingFile> file;  // null: no trace
    std::string pending;                       // rows not yet written
    std::string error;                         // the first failed write's message
};

// Starts the file and gathers the header. False with a message when it cannot be written.
bool open_trace(const std::string& path, TraceFile* trace, std::string* error);

// Adds one frame's rows; writes to the file once enough have gathered.
void add_trace_frame(long frame, TraceFile* trace);

// Adds rows made before (append_trace_rows); writes to the file once enough have gathered.
void add_trace_text(const std::string& rows, TraceFile* trace);

// Writes what has gathered and puts the file in place (nothing for a trace never
// opened). False with a message if any write of the file failed, leaving an older file
// of its name as it was.
bool close_trace(TraceFile* trace, std::string* error);

// Gives an unfinished trace up, leaving an older file of its name as it was.
void abandon_trace(TraceFile* trace);

}  // namespace runner
