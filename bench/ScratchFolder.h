// A fresh folder for a timing program's files, under TMPDIR.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <stdlib.h>
#include <string>

inline std::string ScratchFolder(const std::string& program)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + program + "-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern;
}
