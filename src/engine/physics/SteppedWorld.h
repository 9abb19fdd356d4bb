/*
 * Replaces the parts of Bullet's discrete step that would visit every collision object with loops
 * over the non-static bodies and the contact manifolds. In a step, awake bodies are predicted,
 * contacts are found, calculateSimulationIslands decides who sleeps, and solveConstraints then
 * gathers what is still awake. That order matters, because the solver's lists are chosen by the
 * activation states the island pass has just written.
 */
#pragma once
#include <btBulletDynamicsCommon.h>
#include <vector>

namespace bramble {

// The stock step walks every collision object several times (islands, kinematic state); with
// thousands of statics that is most of its cost. This one only looks at bodies and contacts.
class SteppedWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    // Statics and moved objects get their boxes updated when they are placed, so only awake
    // bodies need it here.
    void updateAabbs() override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* b = m_nonStaticRigidBodies[i];
            if (b->isActive()) updateSingleAabb(b);
        }
    }

protected:
    // Sleeping bodies stay where they are: only awake ones are predicted.
    void predictUnconstraintMotion(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* b = m_nonStaticRigidBodies[i];
            // The list holds kinematic bodies too, since Bullet leaves out only static ones; they
            // must not be predicted.
            if (b->isStaticOrKinematicObject() || !b->isActive()) continue;
            b->applyDamping(timeStep);
            // The prediction goes into the interpolation transform, so the body's real pose stays
            // put until the step integrates it.
            b->predictIntegratedTransform(timeStep, b->getInterpolationWorldTransform());
        }
    }
    void saveKinematicState(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* b = m_nonStaticRigidBodies[i];
            if (b->isKinematicObject() && b->getActivationState() != ISLAND_SLEEPING)
                b->saveKinematicState(timeStep);
        }
    }

    // Groups of touching dynamic bodies sleep and wake together, as islands do; statics and
    // kinematic bodies never join a group, a moving kinematic body wakes what it touches.
    void calculateSimulationIslands() override {
        const int n = m_nonStaticRigidBodies.size();
        parent_.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            parent_[size_t(i)] = i;
            btRigidBody* b = m_nonStaticRigidBodies[i];
            // The tag doubles as the body's index into parent_ and awake_; -1 keeps kinematic
            // bodies out of the groups.
            b->setIslandTag(b->isStaticOrKinematicObject() ? -1 : i);
            b->setCompanionId(-1);
        }
        btDispatcher* d = getDispatcher();
        for (int i = 0, m = d->getNumManifolds(); i < m; ++i) {
            btPersistentManifold* pm = d->getManifoldByIndexInternal(i);
            // A manifold can outlive its contacts while the bounding boxes still overlap, and such
            // a pair must not join a group.
            if (pm->getNumContacts() == 0) continue;
            auto* a = const_cast<btCollisionObject*>(pm->getBody0());
            auto* b = const_cast<btCollisionObject*>(pm->getBody1());
            // The test looks at the activation state, not at the speed. Without a forced activate,
            // Bullet leaves a static or kinematic partner unchanged.
            if (a->isKinematicObject() && a->getActivationState() != ISLAND_SLEEPING &&
                a->hasContactResponse())
                b->activate();
            if (b->isKinematicObject() && b->getActivationState() != ISLAND_SLEEPING &&
                b->hasContactResponse())
                a->activate();
            if (a->getIslandTag() < 0 || b->getIslandTag() < 0 || a->isStaticOrKinematicObject() ||
                b->isStaticOrKinematicObject() || !a->mergesSimulationIslands() ||
                !b->mergesSimulationIslands())
                continue;
            int ra = Find(a->getIslandTag()), rb = Find(b->getIslandTag());
            // Joins the two groups by linking one root to the other. Contacts 0-1 and 1-2 set
            // parent 0 to 1 and then 1 to 2, so all three bodies share root 2.
            if (ra != rb) parent_[size_t(ra)] = rb;
        }
        awake_.assign(size_t(n), 0);
        for (int i = 0; i < n; ++i) {
            btRigidBody* b = m_nonStaticRigidBodies[i];
            if (b->getIslandTag() < 0) continue;
            int s = b->getActivationState();
            // Marks the group's root. A body in WANTS_DEACTIVATION does not count, so a group
            // falls asleep once none of its members is fully active.
            if (s == ACTIVE_TAG || s == DISABLE_DEACTIVATION) awake_[size_t(Find(i))] = 1;
        }
        for (int i = 0; i < n; ++i) {
            btRigidBody* b = m_nonStaticRigidBodies[i];
            if (b->getIslandTag() < 0) continue;
            if (!awake_[size_t(Find(i))]) {
                if (b->getActivationState() != DISABLE_SIMULATION) b->setActivationState(ISLAND_SLEEPING);
            } else if (b->getActivationState() == ISLAND_SLEEPING) {
                // The sleeper is simulated again, but in this state it is no reason by itself to
                // keep the group awake in the next pass. Its timer restarts so that it does not
                // drop off at once.
                b->setActivationState(WANTS_DEACTIVATION);
                b->setDeactivationTime(0);
            }
        }
    }

    // Everything awake is solved as one group.
    void solveConstraints(btContactSolverInfo& info) override {
        btDispatcher* d = getDispatcher();
        manifolds_.clear();
        for (int i = 0, m = d->getNumManifolds(); i < m; ++i) {
            btPersistentManifold* pm = d->getManifoldByIndexInternal(i);
            const btCollisionObject* a = pm->getBody0();
            const btCollisionObject* b = pm->getBody1();
            if (pm->getNumContacts() == 0) continue;
            // A pair is left out only if both sides sleep; one awake side is enough to need the
            // contact.
            if (a->getActivationState() == ISLAND_SLEEPING && b->getActivationState() == ISLAND_SLEEPING)
                continue;
            // Drops pairs without a contact response, such as triggers.
            if (d->needsResponse(a, b)) manifolds_.push_back(pm);
        }
        bodies_.clear();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* b = m_nonStaticRigidBodies[i];
            if (!b->isStaticOrKinematicObject() && b->isActive()) bodies_.push_back(b);
        }
        constraints_.clear();
        for (int i = 0; i < m_constraints.size(); ++i)
            if (m_constraints[i]->isEnabled()) constraints_.push_back(m_constraints[i]);
        m_constraintSolver->prepareSolve(int(bodies_.size()), int(manifolds_.size()));
        // With nothing gathered the solve is skipped, but prepareSolve and allSolved still run as
        // a pair.
        if (!bodies_.empty() || !manifolds_.empty() || !constraints_.empty())
            m_constraintSolver->solveGroup(bodies_.data(), int(bodies_.size()), manifolds_.data(),
                                           int(manifolds_.size()), constraints_.data(),
                                           int(constraints_.size()), info, m_debugDrawer, d);
        m_constraintSolver->allSolved(info, m_debugDrawer);
    }

private:
    int Find(int i) {
        // Each pass points i at its grandparent, which shortens the chain for later lookups: with
        // 0 to 1 to 2, Find(0) returns 2 and leaves 0 linked straight to it.
        while (parent_[size_t(i)] != i)
            i = parent_[size_t(i)] = parent_[size_t(parent_[size_t(i)])];
        return i;
    }
    // A root is its own parent. The links are rebuilt in each island pass.
    std::vector<int> parent_;
    // Meaningful at a group's root only, so it is read through Find.
    std::vector<char> awake_;
    // This list and the two below are refilled on each solve; as members they keep their capacity
    // between steps.
    std::vector<btPersistentManifold*> manifolds_;
    std::vector<btCollisionObject*> bodies_;
    std::vector<btTypedConstraint*> constraints_;
};

} // namespace bramble
