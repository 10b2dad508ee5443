#pragma once
// The host bridge: commands in (NativeBridge, MessageCenter), notifications out, shared records.
#include "bridge/AppErrorCode.h"
#include "bridge/ErrorReporter.h"
#include "bridge/MessageCenter.h"
#include "bridge/NativeBridge.h"
#include "bridge/NativeBridgeTest.h"
#include "bridge/NativeMethodParams.h"
#include "bridge/ParamConvert.h"
#include "bridge/SongRecords.h"
#include "bridge/UploadErrorInfo.h"
