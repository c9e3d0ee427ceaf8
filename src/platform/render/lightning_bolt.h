#pragma once
// Lightning of the menu scene: jagged bolts between an object and a point above it, reshaped many times a
// second. A bolt is a glow ribbon (its colour fading from the inner colour to the outer colour at the rim)
// with a thin white core, both turned to face the camera and added to what lies behind.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/scene/scene_types.h"

class WorldColourBatch;
class TGLThorFXManager;

// The points of one bolt from `from` to `to` (count points, at least 2, both ends included): repeated
// midpoint displacement sideways, by up to `wildness` times a third of each piece's length. Same seed, same
// bolt.
void BuildBoltPath(glm::vec3 from, glm::vec3 to, int count, float wildness, uint32_t seed,
                   std::vector<glm::vec3>& points);

class LightningDrawing {
 public:
  // Adds the bolt of one source (its position in the scene) for the manager's time; `source` tells the
  // sources apart so their bolts differ.
  void AddBolt(const TGLThorFXManager& manager, glm::vec3 origin, int source, glm::vec3 eye,
               WorldColourBatch& batch);

 private:
  void AddRibbon(const std::vector<glm::vec3>& path, float width, TColor centre, TColor rim, glm::vec3 eye,
                 WorldColourBatch& batch);
  std::vector<glm::vec3> path_, fork_;
};
