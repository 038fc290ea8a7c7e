// Given to the test program of the WebAssembly build (--pre-js), which Node
// runs with Emscripten's NODERAWFS file system.

// The program sees Node's environment (KORVANE_REQUIRE_TOOLS, TMPDIR, ...)
// rather than the few variables Emscripten makes up for it.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  Object.assign(ENV, process.env);
});

// dup() and dup2() of Emscripten 3.1.6 open the stream's file again by its
// name, which the standard streams do not have, so GoogleTest cannot
// capture stdout and stderr. Here a duplicate shares the stream's Node file
// descriptor, which is closed with the last stream on it, as the system
// does. The functions are replaced before the module is given its imports.
var korvaneStreamsOnDescriptor = {};

function korvaneDuplicate(old, fd) {
  var copy = FS.createStream(old, fd, fd);
  if (old.nfd !== undefined) {
    korvaneStreamsOnDescriptor[old.nfd] = (korvaneStreamsOnDescriptor[old.nfd] || 1) + 1;
  }
  return copy.fd;
}

___syscall_dup = function (fd) {
  try {
    return korvaneDuplicate(SYSCALLS.getStreamFromFD(fd), FS.nextfd());
  } catch (e) {
    if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
    return -e.errno;
  }
};

___syscall_dup3 = function (fd, target, flags) {
  try {
    var old = SYSCALLS.getStreamFromFD(fd);
    if (old.fd === target) return -ERRNO_CODES.EINVAL;
    var existing = FS.getStream(target);
    if (existing) FS.close(existing);
    return korvaneDuplicate(old, target);
  } catch (e) {
    if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
    return -e.errno;
  }
};

Module['preRun'].push(function () {
  var close = FS.close;
  FS.close = function (stream) {
    var others = korvaneStreamsOnDescriptor[stream.nfd];
    if (stream.nfd !== undefined && others > 1) {
      korvaneStreamsOnDescriptor[stream.nfd] = others - 1;
      FS.closeStream(stream.fd);
      return;
    }
    delete korvaneStreamsOnDescriptor[stream.nfd];
    return close.apply(this, arguments);
  };
});
