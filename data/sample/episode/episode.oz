# The sample episode: one level. Lines: number: disc level kind file lightbin darkbin gotoA gotoB.
"EPISODE_SAMPLE_TITLE"
TYPE 1
SEQ 1
10: 1 1 level sample.ozl 0 0 -1 -1
end
