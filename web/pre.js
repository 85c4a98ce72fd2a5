// Runs before the game's module starts (emscripten places it after its own
// `Module` declaration, which takes the page's): page options become
// command-line flags, the preference store's folder is the browser's
// persistent storage.

(function () {
  var STORE_DIR = '/persist';
  var query = new URLSearchParams(typeof location !== 'undefined' ? location.search : '');
  var args = [];
  // The page's options. Flags that make no sense in a page (window size,
  // headless runs, scripts, log and screenshot files, another store) have none.
  if (query.has('seed')) args.push('--seed', query.get('seed'));
  if (query.has('frames')) args.push('--frames', query.get('frames'));
  if (query.has('scene')) args.push('--scene', query.get('scene'));
  if (query.has('level') || query.has('map'))
    args.push('--autoplay', query.get('level') || '0', query.get('map') || '0');
  var replayUrl = query.get('replay');
  if (replayUrl) args.push('--replay', '/replay.input');
  Module.arguments = args;

  // IndexedDB writes are asynchronous; one at a time, and one more after it
  // when a write came in meanwhile, so the last commit always reaches it.
  var syncing = false, again = false;
  function syncOut() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('Saving progress to the browser storage failed: ' + err);
      if (again) { again = false; syncOut(); }
      else if (Module.onStoreSynced) Module.onStoreSynced();
    });
  }
  Module.mdStoreCommitted = syncOut;
  Module.mdStoreSyncing = function () { return syncing || again; };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir(STORE_DIR);
    var persistent = typeof indexedDB !== 'undefined';
    if (persistent) {
      try { FS.mount(IDBFS, {}, STORE_DIR); } catch (e) { persistent = false; }
    }
    if (persistent) {
      addRunDependency('md-store');
      FS.syncfs(true, function (err) {
        if (err) console.warn('Could not read saved progress from the browser storage: ' + err);
        removeRunDependency('md-store');
      });
    } else {
      console.warn('No persistent browser storage: progress is kept for this visit only');
    }
    if (replayUrl) {
      addRunDependency('md-replay');
      fetch(replayUrl).then(function (r) {
        if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
        return r.text();
      }).then(function (text) {
        FS.writeFile('/replay.input', text);
      }).catch(function (e) {
        console.warn('Could not fetch the recording ' + replayUrl + ': ' + e);
      }).finally(function () { removeRunDependency('md-replay'); });
    }
  });
})();
