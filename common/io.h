// Console and file input and output, all of it: the sinks and sources, the
// free-form reader and writer, and the files of a run.
#pragma once

#include "files.h"
#include "free_read.h"
#include "free_write.h"
#include "run_log.h"
#include "sinks.h"
