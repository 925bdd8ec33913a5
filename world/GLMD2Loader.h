// Models of the simple keyframe layout from the data archive, with the skin
// as the model's material. A bad file gives no model.
#pragma once

class DRZipFile;
class GLBasicModel;

// Reads the entry (its name must hold ".md2") into a new bone for the model,
// then its radius and skin. False for a missing entry or a bad file; the model
// is then unchanged.
bool loadMd2(DRZipFile& zip, GLBasicModel* model, const char* name, const char* skin, const char* alphaMask);
// A new model filled by loadMd2, or null.
GLBasicModel* loadMd2Model(DRZipFile& zip, const char* name, const char* skin, const char* alphaMask);
