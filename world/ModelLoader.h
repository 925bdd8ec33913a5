// Keyframe models from the data archive: the MD3 layout ("IDP3",
// version 15) and the compact MDX layout, with the skin as the model's
// material. These are archive operations, kept on the world side because the
// core does not know models. Every count, offset and index of a file is
// checked against its bytes; a bad file gives no model.
#pragma once
#include <cstddef>
#include <cstdint>

class DRZipFile;
class GLBasicMaterialOwner;
class GLObject;
class GLBone;
class GLModel;

// A new bone (count 0) from the bytes of a layout, tags renormalised; null when
// the bytes are not a sound model of that layout.
GLBone* readMd3(const uint8_t* data, size_t size);
GLBone* readMdx(const uint8_t* data, size_t size);

// Gives the model the bone read from the bytes, picking the layout by the
// name (".md3" or ".mdx"), and its bounding radius. False for a bad file or
// another name; the model is then unchanged.
bool readModelData(GLModel* model, const char* name, const uint8_t* data, size_t size);

// Reads the entry into a new bone for the model and gives the model its skin:
// only for a skin name that begins with a letter, and only when its image
// loads; the alpha mask's grey level becomes the skin's alpha.
bool loadModelData(DRZipFile& zip, GLModel* model, const char* name, const char* skin, const char* alphaMask);
// A new model filled by loadModelData, or null.
GLModel* loadModel(DRZipFile& zip, const char* name, const char* skin, const char* alphaMask, bool ownScratch);

// The skin step of every model kind: only for a skin name that begins with a
// letter, and only when its image loads (else the owner keeps its material);
// the alpha mask's grey level becomes the skin's alpha and the object translucent.
void applySkin(DRZipFile& zip, GLObject& object, GLBasicMaterialOwner& owner, const char* skin, const char* alphaMask);
