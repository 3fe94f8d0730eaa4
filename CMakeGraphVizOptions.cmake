# `cmake --graphviz=layers.dot BUILD` draws the project's own libraries and
# programs only: the layers of the core and who links them.
set(GRAPHVIZ_GRAPH_NAME "Tarvex - Kolvane")
set(GRAPHVIZ_EXTERNAL_LIBS FALSE)
set(GRAPHVIZ_CUSTOM_TARGETS FALSE)
set(GRAPHVIZ_IGNORE_TARGETS ".*_tests$" "^kvtestsupport$" "_bench$")
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
