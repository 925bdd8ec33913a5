/*
 * Reads a model entry from the archive, decodes it and gives the bone to a model, which then gets
 * its radius and skin.
 */
#include "world/GLMD2Loader.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/DRZipFile.h"
#include "world/GLBasicModel.h"
#include "world/GLMD2Bone.h"
#include "world/ModelLoader.h"

bool loadMd2(DRZipFile& zip, GLBasicModel* model, const char* name, const char* skin, const char* alphaMask) {
    if (!model || !name || !std::strstr(name, ".md2") || !zip.readEntry(name)) return false;
    GLMD2Bone* bone = readMd2(zip.entryData, zip.entrySize);
    // Closed after decoding, since the bone has its own copies, and before the test, so a bad file
    // closes its entry too.
    zip.closeEntry(true);
    if (!bone) return false;
    model->setBone(bone);
    model->computeRadius();
    applySkin(zip, *model, *model, skin, alphaMask);
    return true;
}

GLBasicModel* loadMd2Model(DRZipFile& zip, const char* name, const char* skin, const char* alphaMask) {
    std::unique_ptr<GLBasicModel> model;
    try {
        model.reset(new GLBasicModel());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Reading the entry can run out of memory too: the model goes with the throw.
    if (loadMd2(zip, model.get(), name, skin, alphaMask)) return model.release();
    return nullptr;
}
