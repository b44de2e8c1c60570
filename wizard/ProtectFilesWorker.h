// The run over the batch list: every listed file is protected into the page's
// output folder while the page shows the progress.
#pragma once

class CPDFMultipleFileDesPathDlg;

// Runs on the worker thread; returns 1 once the run has ended and its
// completion message was closed.
unsigned ProtectFilesThreadProc(CPDFMultipleFileDesPathDlg* page);
