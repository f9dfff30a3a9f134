// Everything for asynchronous code in one include.
#pragma once

#include "platform/async/async_semaphore.h"
#include "platform/async/awaitables.h"
#include "platform/async/cancellation.h"
#include "platform/async/task.h"
#include "platform/async/task_completion_source.h"
#include "platform/async/when_all.h"
