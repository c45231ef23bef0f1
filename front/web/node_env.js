// The player under node sees the host's environment (where the recovery
// file goes: XDG_STATE_HOME, HOME), as the native one does.
Module["preRun"] = (Module["preRun"] || []).concat([() => {
  for (const k of ["HOME", "XDG_STATE_HOME"]) if (process.env[k] !== undefined) ENV[k] = process.env[k];
}]);
