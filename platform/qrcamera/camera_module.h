#pragma once

#include "platform/qr/qr_code_scanner.h"

#include <QtGlobal>

// The camera module's one entry: the machine's cameras, as a service the
// caller owns. The module stays loaded for the rest of the run.
extern "C" Q_DECL_EXPORT tavelin::QrScannerService* tavelin_camera_module_create_scanners();
