# The sample's multiplayer episode: the arena alone, for games hosted from the multiplayer menu.
# Lines: number: disc level kind file lightbin darkbin gotoA gotoB.
"EPISODE_ARENA_TITLE"
TYPE 2
SEQ 1
10: 1 1 level arena.ozl 0 0 -1 -1
end
