// The page around the engine's web build: loads the program and its data, waits for a click
// (browsers play sound only after a gesture), starts main, and shows the end with its exit
// status. The data package is downloaded by the page itself, before the program, and checked
// against the size and CRC-32 the build stamped into the program (web/stamp-data-check.py): a
// package cut short or damaged on its way is named on the page instead of being played. It also
// keeps what the page's tests and benchmark read, in window.tirv: the state, the log, frame
// times, the sound level (an AnalyserNode between the demo's sound and the speakers) and the
// music clock against the Web Audio schedule.
'use strict';

(function () {
  // Every AudioContext the program makes sends its sound through an analyser first.
  var NativeAudioContext = window.AudioContext || window.webkitAudioContext;
  if (NativeAudioContext) {
    var TappedAudioContext = class extends NativeAudioContext {
      constructor(options) {
        super(options);
        this.tirvTap = this.createAnalyser();
        this.tirvTap.fftSize = 2048;
        this.tirvTap.connect(super.destination);
        window.tirv.audioContext = this;
      }
      get destination() {
        return this.tirvTap;
      }
    };
    window.AudioContext = TappedAudioContext;
    window.webkitAudioContext = TappedAudioContext;
  }

  var tirv = (window.tirv = {
    state: 'loading', // loading, ready, running, ended, failed
    exitStatus: null,
    log: [],
    errors: [],
    clickTime: null,
    firstFrameTime: null,
    frames: [], // {t: ms since the click, musicMs}
    clockSamples: [], // {reportedMs, heardMs}: the music clock against the schedule
    progress: null, // {loaded, total}: bytes of the data package, while it downloads
    audioContext: null,
  });

  // Peak absolute sample of what the demo sends to the speakers right now (0 to 1).
  tirv.soundLevel = function () {
    var ctx = tirv.audioContext;
    if (!ctx || !ctx.tirvTap) return 0;
    var samples = new Float32Array(ctx.tirvTap.fftSize);
    ctx.tirvTap.getFloatTimeDomainData(samples);
    var peak = 0;
    for (var i = 0; i < samples.length; ++i) peak = Math.max(peak, Math.abs(samples[i]));
    return peak;
  };

  // The stream position heard at context time ctxTime, from what the program scheduled: the
  // newest buffer that had started by then. null before anything was heard, in silence, and
  // in a gap after a buffer (the output starved).
  function heardAt(schedule, ctxTime) {
    for (var i = schedule.length - 1; i >= 0; --i) {
      var entry = schedule[i];
      if (entry.ctxStart <= ctxTime) {
        var intoBuffer = (ctxTime - entry.ctxStart) * 1000;
        if (!entry.sounded || intoBuffer > bufferMs) return null;
        return entry.streamMs + intoBuffer;
      }
    }
    return null;
  }
  var bufferMs = 1024 / 44.1; // the sound layer's buffer: 1024 frames at 44100 Hz

  // Once per display frame, before the program draws: the frame clock and the music clock. The
  // first call comes once the first frame has been handed to the browser.
  function onFrame() {
    if (tirv.state !== 'running') return;
    var now = performance.now();
    if (tirv.firstFrameTime === null) tirv.firstFrameTime = now - tirv.clickTime;
    var musicMs = Module._tirv_web_music_ms();
    tirv.frames.push({t: now - tirv.clickTime, musicMs: musicMs});
    var ctx = tirv.audioContext;
    var schedule = Module.tirvAudioSchedule;
    if (!ctx || !schedule || ctx.state !== 'running') return;
    var heardMs = heardAt(schedule, Module.tirvHeardContextTime(ctx));
    if (heardMs !== null) tirv.clockSamples.push({reportedMs: musicMs, heardMs: heardMs});
  }

  function show(id, on) {
    document.getElementById(id).hidden = !on;
  }

  // The loading figure on the start button while the data downloads (loaded and total bytes).
  function showProgress(loaded, total) {
    if (tirv.state !== 'loading' || !(total > 0)) return;
    tirv.progress = {loaded: loaded, total: total};
    var kib = function (bytes) {
      return Math.round(bytes / 1024);
    };
    document.getElementById('start').textContent =
      'Loading\u2026 ' + Math.min(100, Math.floor((100 * loaded) / total)) + '% (' + kib(loaded) +
      ' of ' + kib(total) + ' KiB)';
  }

  // A file of the program that did not arrive, from the runtime's error: its data package reports
  // "<status text> : <url>" or "NetworkError for: <url>".
  function loadFailure(message) {
    var text = String(message || '').replace(/^Uncaught (Error: )?/, '');
    var file = /([^\/\s:]+\.(?:data|wasm|js))\s*$/.exec(text);
    if (!file) return 'The page could not load the program: ' + text;
    var reason = text.split(/\s*:\s*/)[0].replace(/ for$/, '') || 'not loaded';
    return 'Could not load ' + file[1] + ' (' + reason + ').';
  }

  // CRC-32 (the one of zip and PNG, as Python's zlib.crc32 computes it at build time).
  var crcTable = null;
  function crc32(bytes) {
    if (!crcTable) {
      crcTable = new Int32Array(256);
      for (var n = 0; n < 256; ++n) {
        var c = n;
        for (var k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        crcTable[n] = c;
      }
    }
    var crc = -1;
    for (var i = 0; i < bytes.length; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return (crc ^ -1) >>> 0;
  }

  // Downloads the data package, showing the figure as it comes. Resolves to its bytes; rejects
  // with the reason in words (the server's status text, or a network error).
  function download(url) {
    return fetch(url).then(
      function (response) {
        if (!response.ok)
          throw new Error(response.statusText || 'status ' + response.status);
        var total = Number(response.headers.get('Content-Length')) || 0;
        if (!response.body || !response.body.getReader)
          return response.arrayBuffer().then(function (buffer) {
            return new Uint8Array(buffer);
          });
        var reader = response.body.getReader();
        var chunks = [];
        var loaded = 0;
        function next() {
          return reader.read().then(function (step) {
            if (step.done) {
              var bytes = new Uint8Array(loaded);
              var at = 0;
              chunks.forEach(function (chunk) {
                bytes.set(chunk, at);
                at += chunk.length;
              });
              return bytes;
            }
            chunks.push(step.value);
            loaded += step.value.length;
            showProgress(loaded, Math.max(total, loaded));
            return next();
          });
        }
        return next();
      },
      function () {
        throw new Error('network error');
      }
    );
  }

  // What is wrong with the package, in words, or null: its size and checksum against what the
  // build stamped into the program (Module.tirvDataCheck), or at least against the size the
  // program's own loader expects.
  function packageFault(bytes, expectedSize) {
    var stamp = Module.tirvDataCheck;
    var size = stamp ? stamp.size : expectedSize;
    if (size !== undefined && bytes.length !== size)
      return 'damaged: ' + bytes.length + ' of ' + size + ' bytes';
    if (stamp && crc32(bytes) !== stamp.crc32) return 'damaged: its checksum does not match';
    return null;
  }

  function fail(message) {
    tirv.state = 'failed';
    tirv.errors.push(message);
    document.getElementById('end-text').textContent = message;
    show('start-screen', false);
    show('end-screen', true);
  }

  // The end of the program: exit inside a frame (the timeline's end), or main's end (Escape).
  function ended(status) {
    if (tirv.state === 'ended') return;
    tirv.state = 'ended';
    tirv.exitStatus = status;
    if (document.fullscreenElement) document.exitFullscreen().catch(function () {});
    var text = tirv.endTexts[status] || 'The program ended.';
    document.getElementById('end-text').textContent = text + ' (exit status ' + status + ')';
    show('end-screen', true);
  }

  tirv.boot = function (options) {
    tirv.endTexts = options.endTexts || {};
    var canvas = document.getElementById('canvas');
    var startButton = document.getElementById('start');
    canvas.addEventListener('webglcontextlost', function (e) {
      e.preventDefault();
      fail('The browser lost the WebGL context.');
    });

    window.Module = {
      canvas: canvas,
      fullscreenElement: document.getElementById('stage'),
      // stdout and the engine's log (stderr) both go to the console as plain lines.
      print: function (line) {
        tirv.log.push(line);
        console.log(line);
      },
      printErr: function (line) {
        tirv.log.push(line);
        console.log(line);
      },
      onFrame: onFrame,
      // The program's loader takes the package the page has downloaded (and notes the size
      // it expects) instead of fetching it again.
      getPreloadedPackage: function (name, size) {
        expectedSize = size;
        return packageBytes ? packageBytes.buffer : null;
      },
      onRuntimeInitialized: function () {
        runtimeReady = true;
        becomeReady();
      },
      // The program's end (exit, forced so that the runtime really stops).
      onExit: ended,
      onAbort: function (what) {
        fail('The program stopped: ' + what);
      },
    };

    startButton.addEventListener('click', function () {
      if (tirv.state !== 'ready') return;
      tirv.state = 'running';
      tirv.clickTime = performance.now();
      show('start-screen', false);
      canvas.focus();
      try {
        Module.callMain(options.arguments || []);
      } catch (e) {
        if (!(e instanceof ExitStatus) && e !== 'unwind') throw e;
      }
    });

    // Ready to start once the runtime is up and the package has passed its check.
    var packageBytes = null;
    var expectedSize;
    var runtimeReady = false;
    var packageChecked = false;
    function becomeReady() {
      if (tirv.state !== 'loading' || !runtimeReady || !packageChecked) return;
      tirv.state = 'ready';
      startButton.disabled = false;
      startButton.textContent = 'Click to start';
      document.getElementById('start-note').textContent = options.startNote || '';
    }

    function loadProgram() {
      var script = document.createElement('script');
      script.src = options.program;
      script.onerror = function () {
        fail('Could not load ' + options.program + '.');
      };
      // The whole program has run by now, with the stamp at its end.
      script.onload = function () {
        var fault = packageBytes && packageFault(packageBytes, expectedSize);
        if (fault) return fail('Could not load ' + dataName + ' (' + fault + ').');
        packageChecked = true;
        becomeReady();
      };
      document.body.appendChild(script);
    }

    // The program's data package: <program>.data, as the build names it; data: null for a
    // program built without one.
    var dataName = options.data !== undefined ? options.data :
      options.program.replace(/\.js$/, '') + '.data';
    if (!dataName) return loadProgram();
    download(dataName).then(
      function (bytes) {
        packageBytes = bytes;
        loadProgram();
      },
      function (e) {
        fail('Could not load ' + dataName + ' (' + e.message + ').');
      }
    );
  };

  // The page's own end: an uncaught exception of the program shows as a failure, not silence;
  // one while loading is a file that did not arrive (the data package throws it).
  window.addEventListener('error', function (e) {
    if (tirv.state === 'running') fail('Error: ' + e.message);
    if (tirv.state === 'loading') fail(loadFailure(e.message));
  });
})();
