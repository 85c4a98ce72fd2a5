#pragma once
#include "platform/core/Math.h"
#include "platform/app/App.h"
