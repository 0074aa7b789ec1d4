#pragma once

// Fills the two plug-in registries once at start-up: every format (all) and
// the formats the export dialog offers (exports), each in its fixed order.

class QD_PluginRegistry;

void RegisterPlugins(QD_PluginRegistry& all, QD_PluginRegistry& exports);
