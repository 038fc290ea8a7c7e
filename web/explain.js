// What the program's failure texts mean, and what to do, in English and
// Japanese: one entry for each failure text of the README's table (the
// browser test holds the two together), found in what the run printed on
// standard error. NAME, N and XXXX stand for a file name, a number and a
// format tag, as in the README.
'use strict';

const KorvaneExplain = (() => {
  // The README's lines that convert a refused file into one korvane draws,
  // as templates: NAME.wav stands for the file, NAME-16bit.wav for the one
  // written. A file of one or two channels keeps them; one of more becomes
  // its first channel (both tools write the extensible format for more).
  const KEEP_LINES = [
    'sox NAME.wav -b 16 NAME-16bit.wav',
    'ffmpeg -i NAME.wav -c:a pcm_s16le NAME-16bit.wav',
  ];
  const FIRST_LINES = [
    'sox NAME.wav -b 16 NAME-16bit.wav remix 1',
    'ffmpeg -i NAME.wav -af "pan=mono|c0=c0" -c:a pcm_s16le NAME-16bit.wav',
  ];
  const QUOTING = {
    en: 'The names are quoted for a POSIX shell (sh, bash, zsh); Windows’ cmd quotes differently (in double quotes).',
    ja: 'ファイル名は POSIX シェル（sh、bash、zsh）向けに引用しています。Windows の cmd では引用のしかたが違います（二重引用符で囲みます）。',
  };
  // "data" sizes are signed 32-bit numbers: 2 GiB and more cannot be read.
  const TWO_GIB = 2147483648;

  const ENTRIES = [
    { texts: ['wav ファイルをビットマップファイルへ変換します.'],
      en: 'The command was given a wrong number of arguments.',
      ja: 'コマンドに渡した引数の数が正しくありません。' },
    { texts: ['画像の大きさが正しくありません.'],
      en: 'WIDTH or HEIGHT is negative, or the picture would be larger than 2 GiB: give smaller numbers.',
      ja: '幅または高さが負の値か、画像が 2 GiB を超えます。小さな値を指定してください。' },
    { texts: [' 開始位置または長さが正しくありません.'],
      en: 'START or LENGTH is not a number a float can hold (nan, inf, 1e39): type seconds.',
      ja: '開始位置または長さが float で表せない値（nan、inf、1e39 など）です。秒数を入力してください。' },
    { texts: [' NAMEをオープンできません.'],
      en: 'The input cannot be opened: it is a folder, or the file was moved or cannot be read. Choose the WAVE file itself.',
      ja: '入力ファイルを開けません（フォルダーである、移動された、読めないなど）。WAVE ファイルそのものを選んでください。' },
    { texts: [' N で読み込み失敗.'],
      en: 'The file is shorter than the 12 bytes of a RIFF header: it is not a WAVE file, or it is cut short.',
      ja: 'ファイルが RIFF ヘッダーの 12 バイトより短く、WAVE ファイルではないか、途中で切れています。' },
    { texts: ["'WAVE' が無い.", "'RIFF' フォーマットでない."],
      en: 'This is not a RIFF/WAVE file (an MP3, FLAC or RF64 file, for example): convert it to a WAVE file first.',
      ja: 'RIFF/WAVE ファイルではありません（MP3、FLAC、RF64 など）。先に WAVE ファイルに変換してください。',
      convert: true },
    { texts: ['このプログラムは無圧縮PCMのみを対象とします.', 'このwavファイルの形式は XXXX です．'],
      en: 'The samples are not in the plain PCM format: float, extensible (FFFE, also used for 24-bit or more than two channels) or compressed.',
      ja: 'サンプルが通常の PCM 形式ではありません（浮動小数点、拡張形式 FFFE（24 ビットや 3 チャンネル以上でも使われます）、圧縮形式）。',
      convert: true },
    { texts: ['このプログラムは8/16ビットサンプリングされたものを対象とします', 'このwavファイルの bits/secは N です．'],
      en: 'korvane draws 8-bit and 16-bit samples only; these have another size (24 or 32 bits).',
      ja: 'korvane が描けるのは 8 ビットと 16 ビットのサンプルだけです。このファイルは別のビット数（24 や 32 ビット）です。',
      convert: true },
    { texts: ['チャンネル数が 0 です.', 'バイト数 / 秒 が 0 です.'],
      en: 'The format block says there are no channels or no bytes per second: the file is damaged.',
      ja: '形式の情報にチャンネル数またはバイト数 / 秒が 0 と書かれています。ファイルが壊れています。' },
    { texts: ["'fmt ' チャンクが無い.", "'data' チャンクが無い."],
      en: 'A chunk the drawing needs is missing: the file is damaged or cut short.',
      ja: '描画に必要なチャンクがありません。ファイルが壊れているか、途中で切れています。' },
    { texts: ['メモリが確保できません.'],
      en: 'The "data" chunk is empty, or 2 GiB or larger, or there is no memory for a picture of this size.',
      ja: '"data" チャンクが空か 2 GiB 以上です。または、この大きさの画像のためのメモリがありません。',
      sized: true },
    { texts: ['読み込みに失敗しました.'],
      en: 'The "data" chunk is cut short: the file ends before the length its header gives, or it changed while it was read.',
      ja: '"data" チャンクが途中で切れています（ヘッダーの長さより前でファイルが終わっているか、読み込み中に変わりました）。' },
    { texts: [' 長さが短すぎる.', ' 開始位置が負の値です.'],
      en: 'LENGTH or START is negative: give 0 or more seconds.',
      ja: '長さまたは開始位置が負の値です。0 以上の秒数を指定してください。' },
    { texts: [' 開始位置がファイルの大きさを超えています.'],
      en: 'START lies beyond the end of the sound: give a start within the file’s length (時間=, in seconds).',
      ja: '開始位置が音の終わりより後です。ファイルの長さ（時間= の秒数）より前を指定してください。' },
    { texts: ['NAME をオープンできません.'],
      en: 'A picture cannot be written: a folder of its name is in the way, or there is no room.',
      ja: '画像を書き込めません（同じ名前のフォルダーがある、空きがないなど）。' },
  ];

  // Each text as a whole-line pattern: NAME any name, N a number, XXXX a tag.
  const escape = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const patternOf = (text) => new RegExp(`^${escape(text)
    .replace('NAME', '.+').replace('XXXX', '[0-9A-F]{4}').replace(/\bN\b/, '-?[0-9]+')}$`);
  const patterns = ENTRIES.map((entry) => entry.texts.map(patternOf));

  const HIGH_RATE = {
    en: 'Above 48 kHz ffmpeg writes the extensible format whatever the channels: add -ar 48000 before the name it writes.',
    ja: '48 kHz を超えると、ffmpeg はチャンネル数によらず拡張形式で書きます。書き出すファイル名の前に -ar 48000 を加えてください。',
  };

  // A word for a POSIX shell: as it is when it holds only characters no
  // shell reads specially, else in single quotes (a ' as '\''). A name
  // that starts with "-" is led by ./, so that no tool takes it for an option.
  function shellWord(name) {
    const word = name.startsWith('-') ? `./${name}` : name;
    return /^[A-Za-z0-9_.,:+@%/=-]+$/.test(word) ? word : `'${word.replace(/'/g, "'\\''")}'`;
  }
  // The name of the file a conversion writes: the input's, without its
  // extension, followed by -16bit.wav.
  function resultName(name) {
    const dot = name.lastIndexOf('.');
    return `${dot > 0 ? name.slice(0, dot) : name}-16bit.wav`;
  }
  // A template with the input's name filled in (null: left as it is).
  function fill(template, name) {
    if (name === null || name === undefined) return template;
    return template.split(' ').map((word) => {
      if (word === 'NAME.wav') return shellWord(name);
      if (word === 'NAME-16bit.wav') return shellWord(resultName(name));
      return word;
    }).join(' ');
  }

  // How to convert the file `name` into one korvane draws: keeping its
  // channels when the program found one or two, else (more, or a file it
  // could not read as WAVE) taking the first.
  function conversion(facts, name) {
    const channels = facts?.channels ?? null;
    const keep = channels === 1 || channels === 2;
    return {
      en: keep
        ? `One line turns the file into 16-bit samples, keeping its ${channels === 1 ? 'channel' : 'two channels'}, with sox or with ffmpeg:`
        : 'One line turns the file into its first channel as 16-bit samples, with sox or with ffmpeg:',
      ja: keep
        ? '次のどちらか 1 行で、チャンネルはそのままに 16 ビットのファイルに変換できます（sox または ffmpeg）：'
        : '次のどちらか 1 行で、最初のチャンネルを 16 ビットのファイルに変換できます（sox または ffmpeg）：',
      lines: (keep ? KEEP_LINES : FIRST_LINES).map((template) => fill(template, name)),
      notes: (facts?.sampleRate ?? 0) > 48000 ? [QUOTING, HIGH_RATE] : [QUOTING],
    };
  }

  // What limits a "data" chunk, told when the program found its size.
  function sizeNote(facts, name) {
    if (!facts || facts.dataSize === null || facts.dataSize < TWO_GIB) return null;
    return {
      en: 'korvane reads a "data" chunk of less than 2 GiB (about 3 h 22 min of 44.1 kHz 16-bit stereo). ' +
        'Cut the recording into parts, for example of three hours each:',
      ja: 'korvane が読める "data" チャンクは 2 GiB 未満です（44.1 kHz 16 ビット ステレオで約 3 時間 22 分）。' +
        '録音をいくつかに分けてください。たとえば 3 時間ずつ：',
      lines: [fill('sox NAME.wav part.wav trim 0 3:00:00 : newfile : restart', name)],
      notes: [QUOTING],
    };
  }

  // The explanations of the failure texts in `errors` (standard error), with
  // what the program found of the sound (`facts`, the worker's) for its sizes
  // and channels, and the input's `name` for the lines that convert it.
  function explain(errors, facts, name = null) {
    const lines = errors.split('\n').filter((line) => line !== '');
    const found = [];
    ENTRIES.forEach((entry, i) => {
      if (!lines.some((line) => patterns[i].some((p) => p.test(line)))) return;
      found.push(entry);
      if (entry.convert) found.push(conversion(facts, name));
      const note = entry.sized ? sizeNote(facts, name) : null;
      if (note) found.push(note);
    });
    return found;
  }

  const paragraph = (text, lang, className = '') => {
    const p = document.createElement('p');
    p.lang = lang;
    if (className) p.className = className;
    p.textContent = text;
    return p;
  };

  // Shows the explanations in `box` (emptied first); hides it without any.
  function render(box, explanations) {
    box.textContent = '';
    box.hidden = explanations.length === 0;
    for (const item of explanations) {
      const entry = document.createElement('div');
      entry.className = 'explanation';
      entry.append(paragraph(item.ja, 'ja'), paragraph(item.en, 'en', 'en'));
      for (const line of item.lines ?? []) {
        const code = document.createElement('pre');
        code.className = 'command';
        code.textContent = line;
        entry.append(code);
      }
      for (const note of item.notes ?? []) {
        entry.append(paragraph(note.ja, 'ja', 'hint'), paragraph(note.en, 'en', 'hint en'));
      }
      box.append(entry);
    }
  }

  return {
    explain,
    render,
    texts: ENTRIES.flatMap((entry) => entry.texts),
    conversionTemplates: [...KEEP_LINES, ...FIRST_LINES],
  };
})();
