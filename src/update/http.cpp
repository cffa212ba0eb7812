/*
 * Forwards both kinds of transfer, with the caller's size limit, to the interface net_api returns;
 * when there is none, the caller gets a Transfer error with net_api_error's text and handles it
 * like a failed download.
 */
#include "update/http.hpp"

#include "update/net_api.hpp"

namespace velmora::update {

UpdateResult<std::string> fetch_bytes(std::string_view url, const HttpOptions& options,
                                      std::uint64_t limit) {
  const NetApi* api = net_api();
  if (!api) return update_fail(UpdateError::Kind::Transfer, net_api_error());
  return api->fetch_bytes(url, options, limit);
}

UpdateResult<Download> download_to_file(std::string_view url, const std::filesystem::path& path,
                                        const HttpOptions& options, std::uint64_t limit) {
  const NetApi* api = net_api();
  if (!api) return update_fail(UpdateError::Kind::Transfer, net_api_error());
  return api->download_to_file(url, path, options, limit);
}

}  // namespace velmora::update
