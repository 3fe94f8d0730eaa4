/*
 * Fills ProductKeySettings from the product key's own values; each read falls back to the struct's
 * default.
 */
#include "config/product_key_values.h"

namespace kv::config {

ProductKeySettings readProductKeySettings(const TVELConfigManager& config) {
  ProductKeySettings s;
  s.shortcutbarWidth = config.ReadIntegerDefault("", "ShortcutbarWidth", s.shortcutbarWidth);
  // A stored width below 10, such as 0 or a negative number, is reset to the designed 129 rather
  // than to the minimum.
  if (s.shortcutbarWidth < kShortcutbarMinimumWidth) s.shortcutbarWidth = kShortcutbarDesignedWidth;
  s.version = config.ReadStringDefault("", "Version", s.version);
  s.waitStartDelay = config.ReadIntegerDefault("", "WaitStartDelay", s.waitStartDelay);
  s.waitMoreDelay = config.ReadIntegerDefault("", "WaitMoreDelay", s.waitMoreDelay);
  s.recoveryAged = config.ReadIntegerDefault("", "RecoveryAged", s.recoveryAged);
  s.waveAlertFile = config.ReadStringDefault("", "WaveAlertFile", s.waveAlertFile);
  s.waveCleanSoundFile = config.ReadStringDefault("", "WaveCleanSoundFile", s.waveCleanSoundFile);
  // The flag is read through ReadBool straight into the field, which starts as false.
  config.ReadBool("", "CheckDownloadSubs", s.checkDownloadSubs);
  return s;
}

}  // namespace kv::config
