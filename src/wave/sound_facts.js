// The browser build's side of the reader's hook (korvane_sound_facts in
// wave.cpp), linked into the page's korvane.js with --js-library: what the
// reader found, handed as numbers to Module.onSoundFacts, which the page's
// worker sets. A value the reader did not find is null.
mergeInto(LibraryManager.library, {
  korvane_sound_facts: function (readFormat, channels, bitsPerSample, sampleRate, byteRate, blockAlign,
    readDataSize, dataSize, duration) {
    var hook = Module['onSoundFacts'];
    if (!hook) return;
    hook({
      channels: readFormat ? channels : null,
      bitsPerSample: readFormat ? bitsPerSample : null,
      sampleRate: readFormat ? sampleRate : null,
      byteRate: readFormat ? byteRate : null,
      blockAlign: readFormat ? blockAlign : null,
      dataSize: readDataSize ? dataSize : null,
      duration: duration ? UTF8ToString(duration) : null,
    });
  },
});
