// Run before main in the browser build's Node programs: emscripten's C library starts with
// the umask 0777, so every file a program made would have no permissions at all; the
// program takes Node's umask instead, as a native program inherits its process's.
Module['onRuntimeInitialized'] = function() {
  Module['_umask'](process.umask());
};
