#pragma once
// HTTP for the engine: a blocking request for worker threads and a polled web request for the
// main loop. Only http and https reach the network; certificates and host names are always verified.
#include "engine/net/BlockingRequest.h"
#include "engine/net/CertificateHandler.h"
#include "engine/net/Settings.h"
#include "engine/net/WebException.h"
#include "engine/net/WebRequest.h"
