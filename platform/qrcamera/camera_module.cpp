/*
 * Exports, under an unmangled name, the function that allocates the camera service.
 */
#include "platform/qrcamera/camera_module.h"

#include "platform/qrcamera/multimedia_qr_scanner.h"

extern "C" Q_DECL_EXPORT tavelin::QrScannerService* tavelin_camera_module_create_scanners()
{
    return new tavelin::MultimediaQrScannerService;
}
