// A test's hand on the moments the engine starts a saved file and gives it
// its name.
//
// A test program that links this defines the system calls with which the
// engine names its output (linkat, renameat2, link), opens files (open) and
// lists folders (opendir), and so comes before the C library for them: calls made from inside
// libVarneloEngine pass through here, every other caller goes straight
// through. Hooks run on the thread that saves.
#pragma once

#include <functional>
#include <string>

// Runs hook with the output path at the moment of commit: the output is fully
// written but not yet under its name. What the hook leaves at that path
// (a file it plants, a folder it removes) meets the commit that follows.
void SetBeforeCommitHook(std::function<void(const std::string& targetPath)> hook);

// Runs hook when the engine opens a file to write, before the first byte of a
// save: what the hook does to the save's input meets the save itself.
void SetBeforeOutputOpensHook(std::function<void()> hook);

// Runs hook with the folder whenever the engine starts to list one.
void SetFolderListedHook(std::function<void(const std::string& folder)> hook);

// While refused, the engine's unnamed temporary files (O_TMPFILE) fail as on a
// file system without them, so the engine writes under a temporary name instead.
void SetUnnamedTemporaryFilesRefused(bool refused);

// No hooks, unnamed files allowed.
void ResetCommitHook();
