#!/usr/bin/env bash
# Placeholder until the sample BBS lands: shows that the programs are built.
ls "$1"
