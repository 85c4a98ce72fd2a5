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
  // when a write came in meanwhile, so the last commit always reaches it. Each
  // copy is one IndexedDB transaction: a refused one (storage full or blocked)
  // leaves the progress saved before it as it was, and is tried again.
  var syncing = false, again = false, retryTimer = 0, retryDelay = 0;
  // Progress that could not be read must not be overwritten by a fresh store.
  var readFailed = false;
  function syncOut() {
    if (readFailed) return;
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) {
        storeTrouble(err, 'save');
        // A later commit tries at once; without one, a retry comes by itself.
        retryDelay = Math.min(retryDelay ? retryDelay * 2 : 2000, 30000);
        clearTimeout(retryTimer);
        retryTimer = setTimeout(syncOut, retryDelay);
        again = false;
        return;
      }
      if (retryDelay) {
        retryDelay = 0;
        clearTimeout(retryTimer);
        console.log('Progress saved to the browser storage again');
        if (Module.mdStoreRecovered) Module.mdStoreRecovered();
      }
      if (again) { again = false; syncOut(); }
      else if (Module.onStoreSynced) Module.onStoreSynced();
    });
  }
  Module.mdStoreCommitted = syncOut;
  Module.mdStoreSyncing = function () { return syncing || again; };
  Module.mdStoreFailing = function () { return readFailed || retryDelay > 0; };

  // Marks a text the player reads: the page shows it in the player's language.
  function N_(english) { return english; }

  // The console gets the browser's reason; the player gets the notice once.
  function storeTrouble(err, what) {
    var name = (err && err.name) || '';
    console.log((what === 'read' ? 'Could not read saved progress from' : 'Saving progress to') +
                ' the browser storage ' + (what === 'read' ? '' : 'failed') + ': ' + (err && err.message || err));
    var full = /Quota/i.test(name + ' ' + (err && err.message));
    var text = what === 'read'
      ? N_('This browser blocks saved games here (private browsing or blocked site data): progress lasts until the page is closed.')
      : full
        ? N_('Your progress could not be saved: the browser\'s storage is full. Free some space; the game keeps trying.')
        : N_('Your progress could not be saved: this browser blocks the game\'s storage. The game keeps trying.');
    if (Module.mdStoreNotice) Module.mdStoreNotice(text);
  }

  // Asked once: a browser may then keep the saved games when space runs low.
  if (typeof navigator !== 'undefined' && navigator.storage && navigator.storage.persist) {
    navigator.storage.persisted().then(function (yes) {
      if (!yes) return navigator.storage.persist();
    }).catch(function () {});
  }

  // The toolchain's IndexedDB copy reads its errors from the wrong `this` (in
  // a page that is `window.error`, our error cover) and never listens for an
  // aborted transaction, which is how a browser refuses a save when its
  // storage is full: the copy then never finishes and no one hears of it. The
  // same steps, with the request's own error and the abort heard; any error
  // aborts the whole transaction, so a copy lands whole or not at all.
  function request(req, callback) {
    req.onsuccess = function () { callback(null, req.result); };
    req.onerror = function (e) { e.preventDefault(); callback(req.error || new Error('the browser storage refused')); };
  }
  function loadRemoteEntry(store, path, callback) { request(store.get(path), callback); }
  function storeRemoteEntry(store, path, entry, callback) {
    try { request(store.put(entry, path), callback); } catch (e) { callback(e); }
  }
  function removeRemoteEntry(store, path, callback) {
    try { request(store.delete(path), callback); } catch (e) { callback(e); }
  }
  function reconcile(src, dst, callback) {
    var create = [], remove = [];
    Object.keys(src.entries).forEach(function (key) {
      var e = src.entries[key], e2 = dst.entries[key];
      if (!e2 || e.timestamp.getTime() != e2.timestamp.getTime()) create.push(key);
    });
    Object.keys(dst.entries).forEach(function (key) { if (!src.entries[key]) remove.push(key); });
    if (!create.length && !remove.length) return callback(null);
    var db = src.type === 'remote' ? src.db : dst.db, errored = false, transaction, store;
    try {
      transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      store = transaction.objectStore(IDBFS.DB_STORE_NAME);
    } catch (e) { return callback(e); }
    function done(err) {
      if (!err || errored) return;
      errored = true;
      // A refused commit aborts its requests first; the transaction knows why.
      err = transaction.error || err;
      try { transaction.abort(); } catch (e) { /* already over */ }
      callback(err);
    }
    transaction.onerror = function (e) {
      e.preventDefault();
      done(transaction.error || (e.target && e.target.error) || new Error('the browser storage refused the save'));
    };
    transaction.onabort = function () { done(transaction.error || new Error('the browser storage aborted the save')); };
    transaction.oncomplete = function () { if (!errored) callback(null); };
    create.sort().forEach(function (path) {
      if (dst.type === 'local') {
        IDBFS.loadRemoteEntry(store, path, function (err, entry) {
          if (err) return done(err);
          IDBFS.storeLocalEntry(path, entry, done);
        });
      } else {
        IDBFS.loadLocalEntry(path, function (err, entry) {
          if (err) return done(err);
          IDBFS.storeRemoteEntry(store, path, entry, done);
        });
      }
    });
    remove.sort().reverse().forEach(function (path) {
      if (dst.type === 'local') IDBFS.removeLocalEntry(path, done);
      else IDBFS.removeRemoteEntry(store, path, done);
    });
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    // Asset packs fetched before the file system was there go in now.
    Module.mdFsReady = true;
    if (Module.mdMountPacks) Module.mdMountPacks();
    IDBFS.reconcile = reconcile;
    IDBFS.loadRemoteEntry = loadRemoteEntry;
    IDBFS.storeRemoteEntry = storeRemoteEntry;
    IDBFS.removeRemoteEntry = removeRemoteEntry;
    FS.mkdir(STORE_DIR);
    var persistent = typeof indexedDB !== 'undefined';
    if (persistent) {
      try { FS.mount(IDBFS, {}, STORE_DIR); } catch (e) { persistent = false; }
    }
    if (persistent) {
      addRunDependency('md-store');
      FS.syncfs(true, function (err) {
        if (err) {
          readFailed = true;
          storeTrouble(err, 'read');
        }
        removeRunDependency('md-store');
      });
    } else {
      readFailed = true;
      storeTrouble({ name: 'NoStorage', message: 'no IndexedDB' }, 'read');
    }
    if (replayUrl) {
      addRunDependency('md-replay');
      fetch(replayUrl).then(function (r) {
        if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
        return r.text();
      }).then(function (text) {
        FS.writeFile('/replay.input', text);
      }).catch(function (e) {
        console.log('Could not fetch the recording ' + replayUrl + ': ' + e);
      }).finally(function () { removeRunDependency('md-replay'); });
    }
  });
})();
