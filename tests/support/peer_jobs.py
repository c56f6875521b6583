# Several jobs in one python start (a peer's imports can cost more than a job): the input file
# holds blocks of lines separated by lines "---"; after each job the peer prints a line "---",
# which tests/support/PeerRun's PeerJobOutputs splits on.


def job_blocks(path):
    """The line blocks of the file, one per job (a last block without a "---" after it counts
    when it has any key=value line)."""
    block = []
    for line in open(path):
        if line.strip() == "---":
            yield block
            block = []
        else:
            block.append(line)
    if any("=" in line for line in block):
        yield block


def end_job():
    print("---", flush=True)
