// For tests of write protection: root opens a write-protected file for writing all the
// same, so such a test runs its check in a child process (a death test) that has given up
// root first.
#pragma once

// In the calling process: when running as root, become the unprivileged user "nobody".
// Returns false when that fails.
bool give_up_root();
