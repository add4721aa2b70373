// SPDX-License-Identifier: MIT
// The file layer the conversion works through, by concern: reading, writing and committing
// outputs, interrupts and process set-up, threads and descriptors.
#pragma once

// Every system call of the conversion lives in one source per concern and platform
// (*_posix.cpp) behind these declarations, so that another platform is a few more files.
#include "platform/FileReading.h"
#include "platform/FolderRun.h"
#include "platform/Interrupts.h"
#include "platform/OutputFiles.h"
#include "platform/Threads.h"
