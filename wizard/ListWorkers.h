// The two workers that fill the file list page: Add (a file dialog) and Search
// (a folder picker and a recursive search for PDF files). Each runs on the
// program's worker thread and hands every visible step to the user-interface thread.
#pragma once

class CMultipleFilesDlg;

unsigned AddFilesThreadProc(CMultipleFilesDlg* page);
unsigned SearchFolderThreadProc(CMultipleFilesDlg* page);
