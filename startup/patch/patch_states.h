// The states of the patch flow, in the order PatchManager adds them (FsmInitialize lives in
// fsm_initialize_services.h with its services). A state that runs a routine sends its tip, then starts the
// routine; the routine is stopped when the state is left.
#pragma once

#include "startup/patch/fsm_initialize_services.h"
#include "startup/patch/patch_state_node.h"

namespace kavo {

// Makes the main package current, then initialises it.
class FsmPatchPrepare : public PatchStateNode {
  protected:
    void Enter() override;
};

// Asks the server for the current package's latest version.
class FsmUpdateVersion : public PatchStateNode {
  protected:
    void Enter() override;

  private:
    platform::Routine Routine();
};

// Fetches that version's manifest and makes it active.
class FsmUpdateManifest : public PatchStateNode {
  protected:
    void Enter() override;

  private:
    platform::Routine Routine();
};

// Counts the files to download; waits for the user when there are some.
class FsmCreateDownloader : public PatchStateNode {
  protected:
    void Enter() override;

  private:
    platform::Routine Routine();
};

// Downloads them; a failure waits for the user.
class FsmDownloadFiles : public PatchStateNode {
  public:
    void OnExit() override;

  protected:
    void Enter() override;

  private:
    platform::Routine Routine();
};

// Nothing was downloaded: on to the cache clearing.
class FsmDownloadOver : public PatchStateNode {
  protected:
    void Enter() override;
};

// Removes the cached files the manifest no longer lists.
class FsmClearCache : public PatchStateNode {
  protected:
    void Enter() override;
};

// End of a pass: the raw package's pass follows the main one; after it the game starts.
class FsmPatchDone : public PatchStateNode {
  protected:
    void Enter() override;
};

}  // namespace kavo
