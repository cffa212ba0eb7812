// Vulkan through imgui_impl_vulkan and its window helpers (swap chain,
// render pass, per-image frames). Set-up failures come back as errors so the
// runner can fall back to OpenGL; the instance links libvulkan at build time
// because Debian's backend is compiled with prototypes.

#include <atomic>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_vulkan.h>
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_impl_vulkan.h>

#include "runner/renderer.hpp"

namespace velmora::runner {

namespace {

// The backend reports its own Vulkan errors through this callback; the first
// failure is kept and turned into a render error.
std::atomic<int> g_backend_error{0};
// Positive results are status codes and are ignored. The exchange succeeds only while the slot is
// 0: with -4 stored, a later -3 changes nothing.
void on_backend_result(VkResult r) {
  if (r < 0) {
    int expected = 0;
    g_backend_error.compare_exchange_strong(expected, static_cast<int>(r));
  }
}

tl::unexpected<Error> vk_fail(std::string_view what, VkResult r) {
  return fail(ErrorKind::Internal,
              fmt::format("Vulkan: {} failed ({})", what, static_cast<int>(r)));
}

// init() creates instance, surface, device, descriptor pool, swap chain and backend in that order
// and may stop at any step, so the handles start null and the destructor tests them. Per frame,
// new_frame() brings the swap chain up to date and render() draws into it. The window is borrowed.
class VulkanRenderer final : public Renderer {
 public:
  explicit VulkanRenderer(SDL_Window* w) : window_(w) {}
  ~VulkanRenderer() override {
    // The GPU may still be reading buffers and images of the last frames; nothing may be destroyed
    // before it is done.
    if (device_) vkDeviceWaitIdle(device_);
    if (backend_up_) ImGui_ImplVulkan_Shutdown();
    if (device_ && wd_.Swapchain) {
      // This helper destroys the surface along with the swap chain, so the surface is freed by
      // hand only when no swap chain was made.
      ImGui_ImplVulkanH_DestroyWindow(instance_, device_, &wd_, nullptr);
    } else if (surface_) {
      vkDestroySurfaceKHR(instance_, surface_, nullptr);
    }
    // Children go before their parents: the pool before the device, the device before the
    // instance.
    if (pool_) vkDestroyDescriptorPool(device_, pool_, nullptr);
    if (device_) vkDestroyDevice(device_, nullptr);
    if (instance_) vkDestroyInstance(instance_, nullptr);
  }

  Result<void> init(bool allow_software, const std::function<void()>& before_imgui) {
    unsigned count = 0;
    // Called twice: with a null array for the count, then to fill an array of that size.
    if (!SDL_Vulkan_GetInstanceExtensions(window_, &count, nullptr)) {
      return fail(ErrorKind::Internal, std::string("Vulkan: ") + SDL_GetError());
    }
    std::vector<const char*> extensions(count);
    SDL_Vulkan_GetInstanceExtensions(window_, &count, extensions.data());

    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "Velmora";
    app.apiVersion = VK_API_VERSION_1_0;
    VkInstanceCreateInfo ici{};
    ici.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    ici.pApplicationInfo = &app;
    ici.enabledExtensionCount = count;
    ici.ppEnabledExtensionNames = extensions.data();
    if (VkResult r = vkCreateInstance(&ici, nullptr, &instance_); r != VK_SUCCESS) {
      // A failed create leaves the handle undefined; null keeps the destructor from destroying it.
      instance_ = VK_NULL_HANDLE;
      return vk_fail("vkCreateInstance", r);
    }
    if (!SDL_Vulkan_CreateSurface(window_, instance_, &surface_)) {
      return fail(ErrorKind::Internal, std::string("Vulkan surface: ") + SDL_GetError());
    }
    // Needs the surface, because a device is chosen by whether it can present to it.
    if (auto ok = pick_device(allow_software); !ok) return ok;

    const char* device_ext[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo qci{};
    qci.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    qci.queueFamilyIndex = queue_family_;
    qci.queueCount = 1;
    qci.pQueuePriorities = &priority;
    VkDeviceCreateInfo dci{};
    dci.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    dci.queueCreateInfoCount = 1;
    dci.pQueueCreateInfos = &qci;
    dci.enabledExtensionCount = 1;
    dci.ppEnabledExtensionNames = device_ext;
    if (VkResult r = vkCreateDevice(gpu_, &dci, nullptr, &device_); r != VK_SUCCESS) {
      device_ = VK_NULL_HANDLE;
      return vk_fail("vkCreateDevice", r);
    }
    vkGetDeviceQueue(device_, queue_family_, 0, &queue_);

    // Only the font atlas needs a descriptor; a few spare sets for kit textures.
    VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 64}};
    VkDescriptorPoolCreateInfo pci{};
    pci.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    // Lets single descriptor sets be given back, not just the whole pool at once.
    pci.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    pci.maxSets = 64;
    pci.poolSizeCount = 1;
    pci.pPoolSizes = sizes;
    if (VkResult r = vkCreateDescriptorPool(device_, &pci, nullptr, &pool_); r != VK_SUCCESS) {
      pool_ = VK_NULL_HANDLE;
      return vk_fail("vkCreateDescriptorPool", r);
    }

    // The window helpers and the backend below allocate through ImGui, so work that shares its
    // context must have ended by now.
    before_imgui();
    wd_.Surface = surface_;
    // In order of preference. ImGui's colours are already sRGB-encoded; an _SRGB format would
    // encode them a second time.
    const VkFormat formats[] = {VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM,
                                VK_FORMAT_B8G8R8_UNORM, VK_FORMAT_R8G8B8_UNORM};
    wd_.SurfaceFormat = ImGui_ImplVulkanH_SelectSurfaceFormat(gpu_, surface_, formats, 4,
                                                              VK_COLORSPACE_SRGB_NONLINEAR_KHR);
    // FIFO is the one mode each Vulkan surface must support; it waits for the vertical blank.
    const VkPresentModeKHR modes[] = {VK_PRESENT_MODE_FIFO_KHR};
    wd_.PresentMode = ImGui_ImplVulkanH_SelectPresentMode(gpu_, surface_, modes, 1);
    int w = 0, h = 0;
    drawable_size(&w, &h);
    ImGui_ImplVulkanH_CreateOrResizeWindow(instance_, gpu_, device_, &wd_, queue_family_, nullptr,
                                           w, h, kMinImageCount);
    // The helper returns nothing, so its success has to be read from wd_.
    if (!wd_.Swapchain || wd_.ImageCount == 0) {
      return fail(ErrorKind::Internal, "Vulkan: no swap chain");
    }
    return start_backend();
  }

  RendererKind kind() const override { return RendererKind::Vulkan; }
  void drawable_size(int* w, int* h) const override { SDL_Vulkan_GetDrawableSize(window_, w, h); }

  // Rebuilds the swap chain when render() found it stale or the drawable size moved, say from
  // 800x600 to 1024x768. An empty (minimised) window keeps the old one, since a swap chain cannot
  // have a zero extent; rebuild_ then stays set until there is a size again.
  void new_frame() override {
    int w = 0, h = 0;
    drawable_size(&w, &h);
    if (w > 0 && h > 0 && (rebuild_ || w != wd_.Width || h != wd_.Height)) {
      ImGui_ImplVulkan_SetMinImageCount(kMinImageCount);
      ImGui_ImplVulkanH_CreateOrResizeWindow(instance_, gpu_, device_, &wd_, queue_family_, nullptr,
                                             w, h, kMinImageCount);
      // The per-image frames are new and their number may differ. upload_fonts() indexes them with
      // FrameIndex, possibly before the next acquire sets it.
      wd_.FrameIndex = 0;
      rebuild_ = false;
    }
    ImGui_ImplVulkan_NewFrame();
  }

  Result<void> render(ImDrawData* data, const std::array<float, 4>& c) override {
    // Read without clearing, so a backend failure fails each later render() too. An error raised
    // while drawing this frame shows up at the next call.
    if (int e = g_backend_error.load(); e != 0) return vk_fail("drawing", static_cast<VkResult>(e));
    // After new_frame(), rebuild_ is still set only if the window was empty; the stale swap chain
    // is left alone.
    if (data->DisplaySize.x <= 0 || data->DisplaySize.y <= 0 || rebuild_) return {};
    for (int i = 0; i < 4; ++i)
      wd_.ClearValue.color.float32[i] = i < 3 ? c[i] * c[3] : c[3];

    // Semaphores have an index of their own because the acquire needs one before it is known which
    // image it will return.
    VkSemaphore acquired = wd_.FrameSemaphores[wd_.SemaphoreIndex].ImageAcquiredSemaphore;
    VkSemaphore done = wd_.FrameSemaphores[wd_.SemaphoreIndex].RenderCompleteSemaphore;
    VkResult r = vkAcquireNextImageKHR(device_, wd_.Swapchain, UINT64_MAX, acquired, VK_NULL_HANDLE,
                                       &wd_.FrameIndex);
    // A stale swap chain is no error: this frame is dropped and the next new_frame() rebuilds.
    if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_SUBOPTIMAL_KHR) {
      rebuild_ = true;
      return {};
    }
    if (r != VK_SUCCESS) return vk_fail("vkAcquireNextImageKHR", r);

    ImGui_ImplVulkanH_Frame* fd = &wd_.Frames[wd_.FrameIndex];
    // The GPU may still be running the commands last recorded for this image. Its pool may be
    // reset only after that, and the fence must be unsignalled again before the submit below.
    if ((r = vkWaitForFences(device_, 1, &fd->Fence, VK_TRUE, UINT64_MAX)) != VK_SUCCESS) {
      return vk_fail("vkWaitForFences", r);
    }
    vkResetFences(device_, 1, &fd->Fence);
    vkResetCommandPool(device_, fd->CommandPool, 0);
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(fd->CommandBuffer, &begin);
    VkRenderPassBeginInfo rp{};
    rp.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    rp.renderPass = wd_.RenderPass;
    rp.framebuffer = fd->Framebuffer;
    rp.renderArea.extent.width = static_cast<uint32_t>(wd_.Width);
    rp.renderArea.extent.height = static_cast<uint32_t>(wd_.Height);
    rp.clearValueCount = 1;
    rp.pClearValues = &wd_.ClearValue;
    vkCmdBeginRenderPass(fd->CommandBuffer, &rp, VK_SUBPASS_CONTENTS_INLINE);
    ImGui_ImplVulkan_RenderDrawData(data, fd->CommandBuffer);
    vkCmdEndRenderPass(fd->CommandBuffer);
    vkEndCommandBuffer(fd->CommandBuffer);

    // Only colour output waits for the image; vertex work may start earlier.
    VkPipelineStageFlags stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.waitSemaphoreCount = 1;
    submit.pWaitSemaphores = &acquired;
    submit.pWaitDstStageMask = &stage;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &fd->CommandBuffer;
    submit.signalSemaphoreCount = 1;
    submit.pSignalSemaphores = &done;
    if ((r = vkQueueSubmit(queue_, 1, &submit, fd->Fence)) != VK_SUCCESS) {
      return vk_fail("vkQueueSubmit", r);
    }

    VkPresentInfoKHR present{};
    present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    // Presentation waits until the submitted drawing has signalled this semaphore.
    present.waitSemaphoreCount = 1;
    present.pWaitSemaphores = &done;
    present.swapchainCount = 1;
    present.pSwapchains = &wd_.Swapchain;
    present.pImageIndices = &wd_.FrameIndex;
    r = vkQueuePresentKHR(queue_, &present);
    if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_SUBOPTIMAL_KHR) {
      rebuild_ = true;
      return {};
    }
    if (r != VK_SUCCESS) return vk_fail("vkQueuePresentKHR", r);
    // With three images the index runs 0, 1, 2, 0.
    wd_.SemaphoreIndex = (wd_.SemaphoreIndex + 1) % wd_.ImageCount;
    return {};
  }

  Result<void> upload_fonts() override {
    // The old font image and the command pool borrowed below may still be in use by a frame.
    vkDeviceWaitIdle(device_);
    if (fonts_uploaded_) {
      // 1.86's backend cannot replace its font image: restart it, which frees
      // the old image, and recycle its descriptor set with the pool.
      ImGui_ImplVulkan_Shutdown();
      backend_up_ = false;
      // The reset voids every set taken from this pool, not only the font's.
      vkResetDescriptorPool(device_, pool_, 0);
      if (auto ok = start_backend(); !ok) return ok;
    }
    // Borrows a frame's command buffer; render() resets that pool before recording into it again.
    VkCommandPool cmd_pool = wd_.Frames[wd_.FrameIndex].CommandPool;
    VkCommandBuffer cmd = wd_.Frames[wd_.FrameIndex].CommandBuffer;
    vkResetCommandPool(device_, cmd_pool, 0);
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(cmd, &begin);
    ImGui_ImplVulkan_CreateFontsTexture(cmd);
    vkEndCommandBuffer(cmd);
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cmd;
    if (VkResult r = vkQueueSubmit(queue_, 1, &submit, VK_NULL_HANDLE); r != VK_SUCCESS) {
      return vk_fail("font upload", r);
    }
    // The submit has no fence, so this wait stands in for one: the staging buffer freed next must
    // outlive the copy.
    vkDeviceWaitIdle(device_);
    ImGui_ImplVulkan_DestroyFontUploadObjects();
    fonts_uploaded_ = true;
    return {};
  }

 private:
  // The ImGui backend asserts that this is at least 2.
  static constexpr uint32_t kMinImageCount = 2;

  // Takes the highest-ranked device with a queue family that can both draw and present to the
  // surface. best_rank rises only when such a family is found, so a discrete GPU (4) that cannot
  // present does not shut out an integrated one (3). Among equals the first listed wins.
  Result<void> pick_device(bool allow_software) {
    uint32_t n = 0;
    vkEnumeratePhysicalDevices(instance_, &n, nullptr);
    std::vector<VkPhysicalDevice> gpus(n);
    if (n) vkEnumeratePhysicalDevices(instance_, &n, gpus.data());
    int best_rank = -1;
    for (VkPhysicalDevice g : gpus) {
      VkPhysicalDeviceProperties props;
      vkGetPhysicalDeviceProperties(g, &props);
      int rank = props.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU     ? 4
                 : props.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU ? 3
                 : props.deviceType == VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU    ? 2
                 : props.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU ? (allow_software ? 1 : -1)
                                                                   : 0;
      // A refused CPU device has rank -1, which never beats the starting -1.
      if (rank <= best_rank) continue;
      uint32_t qn = 0;
      vkGetPhysicalDeviceQueueFamilyProperties(g, &qn, nullptr);
      std::vector<VkQueueFamilyProperties> qs(qn);
      vkGetPhysicalDeviceQueueFamilyProperties(g, &qn, qs.data());
      for (uint32_t i = 0; i < qn; ++i) {
        VkBool32 present = VK_FALSE;
        vkGetPhysicalDeviceSurfaceSupportKHR(g, i, surface_, &present);
        // One family must do both, as init() creates a single queue.
        if ((qs[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) && present) {
          gpu_ = g;
          queue_family_ = i;
          best_rank = rank;
          break;
        }
      }
    }
    if (best_rank < 0) {
      return fail(ErrorKind::Internal, allow_software
                                           ? "Vulkan: no device can draw to this window"
                                           : "Vulkan: no hardware device can draw to this window");
    }
    return {};
  }

  // Runs from init() and again from upload_fonts() after a shutdown; needs the pool and wd_'s
  // render pass in place.
  Result<void> start_backend() {
    ImGui_ImplVulkan_InitInfo info{};
    info.Instance = instance_;
    info.PhysicalDevice = gpu_;
    info.Device = device_;
    info.QueueFamily = queue_family_;
    info.Queue = queue_;
    info.DescriptorPool = pool_;
    info.MinImageCount = kMinImageCount;
    info.ImageCount = wd_.ImageCount;
    info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
    info.CheckVkResultFn = on_backend_result;
    if (!ImGui_ImplVulkan_Init(&info, wd_.RenderPass)) {
      return fail(ErrorKind::Internal, "the ImGui Vulkan backend did not start");
    }
    // Set before the error check, so that the destructor shuts the backend down even when set-up
    // reported a failure.
    backend_up_ = true;
    // Errors met during set-up reach only the callback; they are taken and cleared here.
    if (int e = g_backend_error.exchange(0); e != 0) {
      return vk_fail("backend set-up", static_cast<VkResult>(e));
    }
    return {};
  }

  SDL_Window* window_;
  VkInstance instance_ = VK_NULL_HANDLE;
  VkSurfaceKHR surface_ = VK_NULL_HANDLE;
  VkPhysicalDevice gpu_ = VK_NULL_HANDLE;
  uint32_t queue_family_ = 0;
  VkDevice device_ = VK_NULL_HANDLE;
  VkQueue queue_ = VK_NULL_HANDLE;
  VkDescriptorPool pool_ = VK_NULL_HANDLE;
  ImGui_ImplVulkanH_Window wd_;
  // Set by render() on a stale swap chain, cleared by new_frame() once rebuilt.
  bool rebuild_ = false;
  bool backend_up_ = false;
  bool fonts_uploaded_ = false;
};

}  // namespace

Result<std::unique_ptr<Renderer>> create_vulkan_renderer(
    SDL_Window* window, bool allow_software, const std::function<void()>& before_imgui) {
  // The slot is shared by all attempts, and the automatic plan may try Vulkan twice; an old error
  // must not fail the new renderer.
  g_backend_error = 0;
  auto r = std::make_unique<VulkanRenderer>(window);
  // On failure the half-built renderer is destroyed on return, so its surface is gone before the
  // caller destroys the window.
  if (auto ok = r->init(allow_software, before_imgui); !ok) return fail(ok.error());
  return std::unique_ptr<Renderer>(std::move(r));
}

}  // namespace velmora::runner
