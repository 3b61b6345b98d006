// The floor for a windowed start-up: the least a program must do to show the game's first frame
// on this machine. The game's own window (SDL2, 540x960, an OpenGL 3.3 core context through
// libepoxy, 4x multisampled colour and depth targets, the shader resolve and copy), the game's
// own mesh shader, one mesh of the first frame's triangle count in one draw, the swap. It prints
// "presented" once the frame is shown, then closes everything and exits, so the start-up
// benchmark times both ends beside the game's.
//
//   first_frame_floor TRIANGLES
#include <glm/gtc/matrix_transform.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "platform/desktop/game_window.hpp"
#include "platform/engine/mesh_builder.hpp"
#include "platform/render/gl_program.hpp"
#include "platform/render/gl_state.hpp"
#include "platform/render/mesh_cache.hpp"
#include "platform/render/mesh_shader.hpp"
#include "support/floor_scene.hpp"

int main(int argc, char** argv) {
  using namespace bm;
  const long triangles = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (triangles <= 0) {
    std::fprintf(stderr, "usage: first_frame_floor TRIANGLES\n");
    return 2;
  }
  try {
    desktop::WindowOptions options;
    options.title = "floor";
    options.vsync = false;
    options.msaa = 4;
    desktop::GameWindow window(options);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    render::GlProgram program(render::kMeshVertexShader, render::kMeshFragmentShader);
    // One mesh: as many boxes as the triangles need (a box is 12).
    engine::MeshBuilder builder("floor");
    for (const glm::vec3& at : bench::FloorBoxPlaces((triangles + 11) / 12)) {
      builder.AddBox(at, glm::vec3(0.3f), glm::vec4(0.6f, 0.6f, 0.65f, 1.0f));
    }
    render::MeshCache meshes;
    const render::GpuMesh& gpu = meshes.Get(builder.Build());
    const render::MeshInstance one = render::MeshInstance::Of(glm::mat4(1.0f), glm::vec4(1.0f));
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);

    window.BeginFrame();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    program.Use();
    bench::SetFloorUniforms(program);
    render::gl::BindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof one, &one, GL_STREAM_DRAW);
    render::PointInstanceAttributes(0);
    glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr, 1);
    window.Present();
    std::printf("presented\n");
    std::fflush(stdout);
    glDeleteBuffers(1, &buffer);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "first_frame_floor: %s\n", e.what());
    return 2;
  }
  return 0;
}
