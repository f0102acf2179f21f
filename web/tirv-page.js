// The page around the engine's web build: loads the program and its data, waits for a click
// (browsers play sound only after a gesture), starts main, and shows the end with its exit
// status. It also keeps what the page's tests and benchmark read, in window.tirv: the state,
// the log, frame times, the sound level (an AnalyserNode between the demo's sound and the
// speakers) and the music clock against the Web Audio schedule.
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

  // The loading figure on the start button, from the runtime's status lines while the data
  // downloads ("Downloading data... (loaded/total)", in bytes).
  function showStatus(text) {
    var figures = /\((\d+)\/(\d+)\)/.exec(text || '');
    if (tirv.state !== 'loading' || !figures) return;
    var loaded = Number(figures[1]);
    var total = Number(figures[2]);
    if (!(total > 0)) return;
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
      setStatus: showStatus,
      onRuntimeInitialized: function () {
        tirv.state = 'ready';
        startButton.disabled = false;
        startButton.textContent = 'Click to start';
        document.getElementById('start-note').textContent = options.startNote || '';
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

    var script = document.createElement('script');
    script.src = options.program;
    script.onerror = function () {
      fail('Could not load ' + options.program + '.');
    };
    document.body.appendChild(script);
  };

  // The page's own end: an uncaught exception of the program shows as a failure, not silence;
  // one while loading is a file that did not arrive (the data package throws it).
  window.addEventListener('error', function (e) {
    if (tirv.state === 'running') fail('Error: ' + e.message);
    if (tirv.state === 'loading') fail(loadFailure(e.message));
  });
})();
