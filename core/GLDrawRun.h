// The states a run of opaque objects drawn one after another shares, set once for
// the run instead of once for every object: the client arrays the keyframe models
// draw from, the cull face turned for their winding, and the colours and 2-D
// texturing of the material last bound. Objects that draw otherwise call suspend()
// first, which puts back every state the run changed, as the objects drawn outside
// a run leave them; the run sets them again when the next object asks.
#pragma once

class GLBasicMaterial;
class GLCamera;

class GLDrawRun {
public:
    GLDrawRun() = default;
    ~GLDrawRun() { suspend(); }
    GLDrawRun(const GLDrawRun&) = delete;
    GLDrawRun& operator=(const GLDrawRun&) = delete;

    // The cull face the models' winding needs: the other one than the pass's.
    void turnCullFace();
    // Client arrays on: vertices, normals and unit 0's texture coordinates, and
    // with the second unit its texture coordinates too.
    void useArrays(bool secondUnit);
    // Whether the run binds this material itself (a lit plain material with a 2-D
    // texture or none); others are bound and unbound by their owner after suspend().
    static bool binds(const GLBasicMaterial* material);
    // Applies the colours that differ from the material bound before and its texture.
    void bindMaterial(const GLBasicMaterial& material);
    void suspend();

    // While it lives, an object that is not a keyframe model draws as outside a run:
    // the camera's run is suspended and hidden from it and from whatever it holds.
    class Outside {
    public:
        Outside(GLCamera* camera, bool outside);
        ~Outside();
        Outside(const Outside&) = delete;
        Outside& operator=(const Outside&) = delete;

    private:
        GLCamera* camera_;
        GLDrawRun* run_;
    };

private:
    enum class Known { Unknown, On, Off };
    int cullOnEntry_ = 0;  // the cull face mode found when it was turned; 0: not turned
    bool vertexArray_ = false, normalArray_ = false, texCoordArray_ = false, secondTexCoordArray_ = false;
    Known texture2D_ = Known::Unknown;
    bool coloursKnown_ = false;
    float ambient_[4] = {}, diffuse_[4] = {}, specular_[4] = {}, emission_[4] = {};
    float shininess_ = 0;
};
