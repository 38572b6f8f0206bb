// The page's side of the window-manager module (wm_web.cpp): what C++
// cannot reach through emscripten/html5.h.
mergeInto(LibraryManager.library, {
  // The message box: the page's overlay (nightjarShowMessage, shell.html),
  // or nothing on a page without one (the text is on the console anyway).
  nj_page_message: function(title, text) {
    if (typeof nightjarShowMessage == 'function') nightjarShowMessage(UTF8ToString(title), UTF8ToString(text));
  },

#if ASYNCIFY
  // The browser shows a frame only when the code that drew it returns to
  // it. The browser's own frame loop does that after every frame; before it
  // runs (the loading), the program sleeps here until the next animation
  // frame. What the program does after waking may end it (exit) or start
  // the frame loop (which leaves through 'unwind'): both are the runtime's
  // own ways out, not errors.
  nj_page_show_frame__deps: ['$Browser', '$handleException'],
  nj_page_show_frame: function() {
    if (Browser.mainLoop.func) return;
    Asyncify.handleSleep(function(wakeUp) {
      requestAnimationFrame(function() {
        try {
          wakeUp();
        } catch (e) {
          handleException(e);
        }
      });
    });
  },
#else
  nj_page_show_frame: function() {},
#endif
});
