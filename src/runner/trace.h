// The trace: a CSV file with one row per worm and frame, written through a large buffer.
#pragma once

#include <cstdio>
#include <string>

namespace runner {

// The trace's first line, without its line end.
extern const char* const kTraceHeader;

// Appends the rows of frame `frame` for all eight worms to out, in the trace's format:
// frame,worm,x,y,ix,iy,dir,col,hole,alive,active,points with the floats as %.9g.
void append_trace_rows(long frame, std::string* out);

// A trace file being written: the rows gather in memory and go to the file in large
// pieces; every write is checked.
struct TraceFile {
    std::FILE* file = nullptr;
    std::string path;
    std::string pending;  // rows not yet written
    bool failed = false;  // a write of the file failed
};

// Creates (or empties) the file and gathers the header. False with a message on failure.
bool open_trace(const std::string& path, TraceFile* trace, std::string* error);

// Adds one frame's rows; writes to the file once enough have gathered.
void add_trace_frame(long frame, TraceFile* trace);

// Writes what has gathered and closes the file (nothing for a trace never opened). False
// with a message if any write of the file failed.
bool close_trace(TraceFile* trace, std::string* error);

}  // namespace runner
