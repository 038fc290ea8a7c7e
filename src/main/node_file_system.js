// Part of korvane.js for Node.js (--pre-js): the program reads and writes
// the real file system through Emscripten's NODERAWFS, which takes every
// file it opens by name for one that can seek, and reads each at a
// position. A pipe or a socket opened by name (/dev/stdin under
// `cat in.wav | node korvane.js /dev/stdin ...`) then fails to read, and
// claims a size of 0. Here such a stream behaves as the system makes it
// behave: seeking fails with ESPIPE, and reading goes on from where it is.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var nodeFs = require('fs');
  var open = FS.open;
  var llseek = FS.llseek;
  FS.open = function () {
    var stream = open.apply(this, arguments);
    if (stream.nfd !== undefined) {
      var stat = nodeFs.fstatSync(stream.nfd);
      if (stat.isFIFO() || stat.isSocket()) stream.seekable = false;
    }
    return stream;
  };
  FS.llseek = function (stream) {
    if (stream.nfd !== undefined && !stream.seekable) throw new FS.ErrnoError(ERRNO_CODES.ESPIPE);
    return llseek.apply(this, arguments);
  };
});
