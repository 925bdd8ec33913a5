#include "world/GLMD2Loader.h"

#include <cstring>
#include <new>

#include "core/DRZipFile.h"
#include "world/GLBasicModel.h"
#include "world/GLMD2Bone.h"
#include "world/ModelLoader.h"

bool loadMd2(DRZipFile& zip, GLBasicModel* model, const char* name, const char* skin, const char* alphaMask) {
    if (!model || !name || !std::strstr(name, ".md2") || !zip.readEntry(name)) return false;
    GLMD2Bone* bone = readMd2(zip.entryData, zip.entrySize);
    zip.closeEntry(true);
    if (!bone) return false;
    model->setBone(bone);
    model->computeRadius();
    applySkin(zip, *model, *model, skin, alphaMask);
    return true;
}

GLBasicModel* loadMd2Model(DRZipFile& zip, const char* name, const char* skin, const char* alphaMask) {
    GLBasicModel* model = nullptr;
    try {
        model = new GLBasicModel();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (loadMd2(zip, model, name, skin, alphaMask)) return model;
    delete model;
    return nullptr;
}
