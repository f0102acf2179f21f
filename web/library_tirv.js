// The browser side of the engine's web build (linked with --js-library): waiting for the
// display's frame, the Web Audio schedule behind the music clock, full screen without pointer
// lock and stopping the sound at the end. Called only from src/web/, but for SDL_EventState,
// which Emscripten's SDL lacks.
mergeInto(LibraryManager.library, {
  // Yields to the browser until its next animation frame: the frame just drawn is shown, events
  // are delivered, and the engine's loop goes on inside the next frame. The end of the program
  // (exit inside a frame) surfaces here as ExitStatus; the page learns of it through Module.quit.
  // A hidden tab gets no animation frames at all, while its music plays on: a timer then wakes
  // the loop instead, ten times a second, so the demo still follows its music and ends at its
  // end (the page says so when the tab is shown again).
  tirv_web_wait_frame__deps: ['$Asyncify'],
  tirv_web_wait_frame: function() {
    Asyncify.handleSleep(function(wakeUp) {
      var timer = null;
      var frame = null;
      function wake(now) {
        if (Module['onFrame']) Module['onFrame'](now);
        try {
          wakeUp();
        } catch (e) {
          if (!(e instanceof ExitStatus) && e !== 'unwind') throw e;
        }
      }
      frame = requestAnimationFrame(function(now) {
        clearTimeout(timer);
        wake(now);
      });
      timer = setTimeout(function() {
        cancelAnimationFrame(frame);
        wake(performance.now());
      }, 100);
    });
  },

  // The audio context's time of the sample the listener hears now: the browser's own output
  // timestamp (it counts the output and the base latency), carried forward to this moment with
  // the performance clock, so it runs smoothly between the context's ~10 ms updates. Without
  // one: the context's time minus its output latency.
  $TirvAudio__postset: "Module['tirvHeardContextTime'] = TirvAudio.heardContextTime;",
  $TirvAudio: {
    heardContextTime: function(ctx) {
      var stamp = ctx.getOutputTimestamp ? ctx.getOutputTimestamp() : null;
      if (stamp && stamp.performanceTime > 0)
        return stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
      return ctx.currentTime - (ctx.outputLatency || 0);
    },
  },

  // Called by the audio callback for the buffer it has just filled, whose first frame is the
  // stream position startMs. SDL schedules that buffer at max(now + its buffering delay, the end
  // of the buffers already queued) on the context's clock. Returns how long from now it will be
  // heard, in ms: the stream is audible now at startMs minus this lead. Each schedule is kept
  // (the latest few thousand) so the page can check the clock against what is heard.
  // Module.tirvClockAtCallback = true returns 0: the clock as it was before, for the benchmark.
  tirv_web_audio_schedule__deps: ['$TirvAudio'],
  tirv_web_audio_schedule: function(startMs, sounded) {
    var ctx = SDL.audioContext;
    if (!ctx || !SDL.audio) return 0;
    var start = Math.max(ctx.currentTime + SDL.audio.bufferingDelay, SDL.audio.nextPlayTime);
    var schedule = Module['tirvAudioSchedule'] || (Module['tirvAudioSchedule'] = []);
    if (schedule.length >= 4096) schedule.splice(0, 2048);
    schedule.push({ctxStart: start, streamMs: startMs, sounded: !!sounded});
    if (Module['tirvClockAtCallback']) return 0;
    return (start - TirvAudio.heardContextTime(ctx)) * 1000;
  },

  // SDL's close stops feeding Web Audio but leaves what it scheduled (up to ~200 ms) playing:
  // suspending the context silences it at once.
  tirv_web_audio_stop: function() {
    if (typeof SDL != 'undefined' && SDL.audioContext && SDL.audioContext.state == 'running')
      SDL.audioContext.suspend();
  },

  // The desktop window keeps unread event types out of SDL 1.2's fixed-size queue; the
  // browser's queue has no fixed size, so every type stays as it is.
  SDL_EventState: function(type, state) {
    return 1; // SDL_ENABLE
  },

  // Full screen for the page's own stage element (canvas and its frame), without pointer lock.
  tirv_web_toggle_fullscreen: function() {
    var stage = Module['fullscreenElement'] || Module['canvas'];
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function() {});
    } else if (stage && stage.requestFullscreen) {
      stage.requestFullscreen().catch(function(e) {
        err('Full screen refused: ' + e.message);
      });
    }
  },
});
