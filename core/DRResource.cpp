/*
 * Looks up a raw resource by number or name and gives out its bytes, raising when the lookup or
 * the data is null, while size answers 0 for a null handle.
 */
#include "core/DRResource.h"

#include "core/Exception.h"
#include "platform/Resources.h"

DRResource::DRResource(int id) : handle(pf::findResource(id, pf::RES_RAW)) {
    if (!handle) raiseError("FindResource");
}

DRResource::DRResource(const char* name) : handle(pf::findResource(name, pf::RES_RAW)) {
    if (!handle) raiseError("FindResource");
}

const uint8_t* DRResource::lock() {
    if (!handle) raiseError("LoadResource");
    if (!handle->data) raiseError("LockResource");
    return handle->data;
}

size_t DRResource::size() const { return handle ? handle->size : 0; }
