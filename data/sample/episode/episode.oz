# The sample episode: one level and the cutscene after it, in a chapter of its own, so that the level
# ends with its tally and the force-power screen. Lines: number: disc level kind file lightbin darkbin gotoA gotoB.
"EPISODE_SAMPLE_TITLE"
TYPE 1
SEQ 2
10: 1 1 level sample.ozl 25 30 20 -1
20: 1 2 cutscene 01-03a.smk 0 0 -1 -1
end
