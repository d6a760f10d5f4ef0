#!/usr/bin/env bash
# Compiler launcher: ccache with paths hashed relative to the checkout's parent,
# so that builds in other clones and build folders share the cache.
base=$(cd "$(dirname "$0")/../.." && pwd)
export CCACHE_BASEDIR=$base CCACHE_NOHASHDIR=true
exec ccache "$@"
