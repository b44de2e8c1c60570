// The worker that protects the one input of the one-file road.
#pragma once

class CPDFDestinationPathDlg;

// Runs on a worker thread; every visible step goes to the user-interface
// thread. Gives 1 when the run has ended.
unsigned ProtectFileThreadProc(CPDFDestinationPathDlg* page);
