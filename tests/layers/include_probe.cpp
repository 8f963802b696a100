// One source, built once per probe of the layers test: it stands in a
// layer's library (its include root and those of what the layer links) and
// includes the header its probe names, LEXMORA_PROBE_HEADER.
#include LEXMORA_PROBE_HEADER
